#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt WebEngine needs a shared OpenGL context before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QApplication::setOrganizationName(QStringLiteral("Larkspindle"));

    MainWindow window;
    window.show();
    return app.exec();
}
