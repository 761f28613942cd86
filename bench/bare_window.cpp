// The anchor of the start-up benchmark: the barest Qt Widgets program, a
// QMainWindow with a QLabel, started and timed as the application is. Prints
// "<monotonic µs at the label's first paint> 0" and quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    struct PaintWatcher : QObject
    {
        bool done = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!done && event->type() == QEvent::Paint && watched->inherits("QLabel")) {
                done = true;
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld 0\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } watcher;
    app.installEventFilter(&watcher);

    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Larkspindle"), &window));
    // The size the application's main window opens at: the first paint of a
    // bigger window touches more memory, which is not the application's doing.
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
