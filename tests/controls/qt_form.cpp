// A small Qt Widgets form for the control tests: a line edit, check boxes in all three states,
// a label and buttons. "Send" prints what the form holds on standard output and ends the program.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Tarnwick Qt Form");
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel("Customer name");
  auto* name = new QLineEdit("initial");
  name->setAccessibleName("Customer");
  label->setBuddy(name);
  auto* express = new QCheckBox("Express delivery");
  express->setChecked(true);
  auto* gift = new QCheckBox("Gift wrap");
  auto* partial = new QCheckBox("Partial");
  partial->setTristate(true);
  partial->setCheckState(Qt::PartiallyChecked);
  auto* send = new QPushButton("&Send");
  auto* other = new QPushButton("Other");
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(name), static_cast<QWidget*>(express),
                     static_cast<QWidget*>(gift), static_cast<QWidget*>(partial), static_cast<QWidget*>(send),
                     static_cast<QWidget*>(other)}) {
    layout->addWidget(w);
  }
  auto state = [](QCheckBox* b) { return b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0; };
  QObject::connect(other, &QPushButton::clicked, [&] {
    std::printf("other pressed\n");
    std::fflush(stdout);
  });
  QObject::connect(send, &QPushButton::clicked, [&] {
    std::printf("sent: %s express=%d gift=%d partial=%d\n", name->text().toUtf8().constData(), state(express),
                state(gift), state(partial));
    std::fflush(stdout);
    app.quit();
  });
  window.resize(400, 300);
  window.move(500, 100);
  window.show();
  return app.exec();
}
