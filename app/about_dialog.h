#pragma once
#include <QDialog>

namespace tess::app {

// The About box: the program's name, version and purpose beside its picture; OK or Escape close it.
class CAboutDialog : public QDialog {
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};

}  // namespace tess::app
