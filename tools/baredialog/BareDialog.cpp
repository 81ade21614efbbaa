// The smallest window the start-up benchmark compares the program with: a dialog that shows one
// label of Chinese text, so that loading the Chinese font counts on both sides.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Bare");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromUtf8("串口已打开")));
  dialog.show();
  return app.exec();
}
