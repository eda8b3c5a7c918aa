/*
 * Gathers the chunks standard input delivers inside the Qt event loop into whole commands, and
 * pushes each answer out at once.
 */
#include "commands.h"

#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace Script {

void Say(const char* line)
{
    std::printf("%s\n", line);
    // A pipe is fully buffered, so without the flush a waiting reader would not see the line yet.
    std::fflush(stdout);
}

void ReadCommands(QObject* context, std::function<void(const QByteArray& command)> onCommand)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    // Shared, since the handler outlives this call; "op" and then "en\n" still make one "open".
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, context, [=] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would keep firing.
            input->setEnabled(false);
            onCommand(QByteArrayLiteral("quit"));
            return;
        }
        pending->append(buffer, n);
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QByteArray command = pending->left(end).trimmed();
            pending->remove(0, end + 1);
            onCommand(command);
        }
    });
}

} // namespace Script
