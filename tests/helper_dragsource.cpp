// A drag source in another process for the drop tests:
//   helper_dragsource FILE X Y   a small window at (X, Y); pressing the mouse
//                                on it drags FILE (a file URL); prints "ready"
//                                and its middle once shown, "done" after the drag
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
  explicit Source(QString File) : FFile(std::move(File)) {}

protected:
  void mousePressEvent(QMouseEvent*) override {
    std::printf("pressed\n");
    std::fflush(stdout);
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(FFile)});
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("done\n");
    std::fflush(stdout);
  }

private:
  QString FFile;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  QApplication app(argc, argv);
  Source w(QString::fromLocal8Bit(argv[1]));
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 80, 80);
  w.show();
  QTimer::singleShot(300, [&w] {
    QPoint at = w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2));
    std::printf("ready %d %d\n", at.x(), at.y());
    std::fflush(stdout);
  });
  return app.exec();
}
