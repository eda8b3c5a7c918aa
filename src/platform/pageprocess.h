#pragma once
// Ending a page's process. The engine of this Qt offers no way to stop a page that no
// longer answers, so the program ends the page's process itself, by the id the engine
// gives for it. A process is only ever ended when it descends from this program: an id
// the system has since handed to some other process of the user's is left alone.

#include <QtGlobal>

class QWebEnginePage;

namespace PageProcess {

// True when pid names a live process started by this program or by one of its children.
bool IsOurs(qint64 pid);

// The processor time the process has used so far, in milliseconds; -1 when it is gone or
// cannot be read.
qint64 CpuMs(qint64 pid);

// Ends the process that renders the page (SIGKILL); the engine then reports the page's
// process as killed. False when the page has no process or it is not the program's own.
bool End(QWebEnginePage* page);

} // namespace PageProcess
