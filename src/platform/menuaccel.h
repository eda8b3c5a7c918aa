#pragma once
// Automatic accelerators on Qt menus. The new caption is stored in the action's text, so
// a handler that reads action->text() sees the accelerator, as the website menu needs.

class QMenu;
class QMenuBar;

// Gives the menu's items their accelerators once, now.
void ApplyAutoHotkeys(QMenu* menu);
// The same for the bar's own entries.
void ApplyAutoHotkeys(QMenuBar* bar);

// Gives the items their accelerators each time the menu is about to show, and does the
// same for its sub-menus each time one is about to open.
void InstallAutoHotkeys(QMenu* menu);
// The bar's entries get theirs now and again whenever entries are added or changed;
// every menu that drops from the bar is installed as above.
void InstallAutoHotkeys(QMenuBar* bar);
