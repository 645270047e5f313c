// A drop target in another process for the drag tests:
//   helper_droptarget X Y   a window at (X, Y) that takes drops of
//                           text/uri-list; prints "ready X Y" (its middle)
//                           once shown, then for each drop "drop N", a line
//                           "file PATH" for each local file and "end"
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Target : public QWidget {
public:
  Target() { setAcceptDrops(true); }

protected:
  void dragEnterEvent(QDragEnterEvent* E) override {
    if (E->mimeData()->hasFormat("text/uri-list")) E->acceptProposedAction();
    std::printf("enter\n");
    std::fflush(stdout);
  }
  void dragMoveEvent(QDragMoveEvent* E) override {
    if (E->mimeData()->hasFormat("text/uri-list")) E->acceptProposedAction();
  }
  void dropEvent(QDropEvent* E) override {
    const QList<QUrl> urls = E->mimeData()->urls();
    std::printf("drop %d\n", static_cast<int>(urls.size()));
    for (const QUrl& u : urls) std::printf("file %s\n", u.isLocalFile() ? qPrintable(u.toLocalFile()) : "(not local)");
    std::printf("end\n");
    std::fflush(stdout);
    E->acceptProposedAction();
    FLast.clear();
    for (const QUrl& u : urls) FLast += u.fileName() + "\n";
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 224));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, "Another program\n\n" + FLast);
  }

private:
  QString FLast;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QApplication app(argc, argv);
  Target w;
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 200, 150);
  w.show();
  QTimer::singleShot(300, [&w] {
    QPoint at = w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2));
    std::printf("ready %d %d\n", at.x(), at.y());
    std::fflush(stdout);
  });
  return app.exec();
}
