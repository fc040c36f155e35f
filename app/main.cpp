#include <QApplication>

#include "app/varnel_app.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CVarnelApp varnel;
    if (!varnel.InitInstance(app.arguments().mid(1))) return 1;
    return app.exec();
}
