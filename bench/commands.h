#pragma once
// The scripted programs the benchmarks drive from outside: commands come on standard input,
// one a line, and answers go to standard output.

#include <QByteArray>
#include <functional>

class QObject;

namespace Script {

void Say(const char* line);

// Calls onCommand for every line read, trimmed; the end of the input comes as "quit".
// Reading stops when context goes.
void ReadCommands(QObject* context, std::function<void(const QByteArray& command)> onCommand);

} // namespace Script
