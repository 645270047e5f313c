// The smallest Qt window: what a start-up is measured against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle("Bench Qt Window");
  w.resize(320, 200);
  w.show();
  return app.exec();
}
