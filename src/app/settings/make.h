#pragma once
// The settings dialog places every control by pixel, as the form it stands in for did.

#include <QLatin1String>
#include <QWidget>

namespace Settings {

template <class T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

} // namespace Settings
