// The clipboard as a file manager uses it, in another process:
//   helper_clipboard set copy|cut FILE...  puts the files there and keeps them
//                                          until stopped; prints "ready"
//   helper_clipboard get                   prints what the clipboard says of
//                                          copied files and exits
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  QClipboard* board = QGuiApplication::clipboard();
  if (std::strcmp(argv[1], "get") == 0) {
    const QMimeData* data = board->mimeData();
    QByteArray gnome = data ? data->data("x-special/gnome-copied-files") : QByteArray();
    std::printf("gnome:%s\n", gnome.constData());
    if (data)
      for (const QUrl& u : data->urls()) std::printf("url:%s\n", u.toLocalFile().toLocal8Bit().constData());
    std::fflush(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "set") != 0 || argc < 4) return 2;
  QByteArray gnome = argv[2];
  QList<QUrl> urls;
  for (int i = 3; i < argc; ++i) {
    QUrl u = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    urls << u;
    gnome += '\n' + u.toEncoded();
  }
  auto* data = new QMimeData;
  data->setUrls(urls);
  data->setData("x-special/gnome-copied-files", gnome);
  board->setMimeData(data);
  QTimer::singleShot(300, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  return app.exec();
}
