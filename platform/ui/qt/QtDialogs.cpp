// The toolkit's dialogs as native Qt dialogs.
#include "platform/ui/qt/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <map>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

// Any other dialog type shows no icon.
TModalResult ShowMessageBox(const TMessageBoxRequest& r) {
  QMessageBox::Icon icon = r.DlgType == mtWarning        ? QMessageBox::Warning
                           : r.DlgType == mtError        ? QMessageBox::Critical
                           : r.DlgType == mtInformation  ? QMessageBox::Information
                           : r.DlgType == mtConfirmation ? QMessageBox::Question
                                                         : QMessageBox::NoIcon;
  QMessageBox box(icon, Q(r.Caption), Q(r.Text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  // Maps each added button back to its modal result, because QMessageBox only reports which button
  // was clicked.
  std::map<QAbstractButton*, TModalResult> results;
  QAbstractButton* escape = nullptr;
  auto buttons = r.Buttons.List();
  // An empty button set still gets an OK button, so the box can always be answered.
  if (buttons.empty()) buttons.push_back(mbOK);
  for (TMsgDlgBtn b : buttons) {
    QMessageBox::ButtonRole role =
        (b == mbOK || b == mbYes || b == mbYesToAll || b == mbAll) ? QMessageBox::AcceptRole
        : (b == mbCancel || b == mbNo || b == mbNoToAll || b == mbClose || b == mbAbort)
            ? QMessageBox::RejectRole
            : QMessageBox::ActionRole;
    QPushButton* pb = box.addButton(Q(ButtonCaption(b)), role);
    pb->setObjectName(Q("btn" + std::to_string(ModalResultOf(b))));
    results[pb] = ModalResultOf(b);
    // The last Cancel, No or Close in list order becomes the escape button, and the first button
    // added becomes the default. For example, Yes/No/Cancel makes Yes the default and Cancel the
    // escape button.
    if (b == mbCancel || b == mbNo || b == mbClose) escape = pb;
    if (results.size() == 1) box.setDefaultButton(pb);
  }
  if (escape) box.setEscapeButton(escape);
  // Sizing first makes sizeHint match the box's real size. With a negative X or Y the box is
  // centred on the primary screen's available area; otherwise it is placed at the given point.
  box.adjustSize();
  QSize s = box.sizeHint();
  if (r.X < 0 || r.Y < 0) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    box.move(screen.x() + (screen.width() - s.width()) / 2,
             screen.y() + (screen.height() - s.height()) / 2);
  } else {
    box.move(r.X, r.Y);
  }
  box.exec();
  auto it = results.find(box.clickedButton());
  // When no mapped button was clicked, the escape button's result is returned, or mrCancel when
  // there is no escape button.
  if (it == results.end()) return escape ? results[escape] : mrCancel;
  return it->second;
}

namespace {
// "Imagens|*.png;*.jpg|Todos|*.*" becomes "Imagens (*.png *.jpg);;Todos (*.*)".
QString QtFilter(const std::string& AFilter) {
  QStringList parts = Q(AFilter).split('|');
  QStringList out;
  // Labels and patterns come in pairs, so an unpaired trailing label is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return out.join(";;");
}
}  // namespace

bool ExecuteOpenFileDialog(TOpenDialog& ADialog) {
  QFileDialog dlg(QApplication::activeWindow(), Q(ADialog.Title.empty() ? "Abrir" : ADialog.Title),
                  Q(ADialog.InitialDir), QtFilter(ADialog.Filter));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode((ADialog.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  // FilterIndex counts from 1. An index outside 1 to the number of filters selects no filter here.
  QStringList filters = QtFilter(ADialog.Filter).split(";;", Qt::SkipEmptyParts);
  if (ADialog.FilterIndex >= 1 && ADialog.FilterIndex <= filters.size())
    dlg.selectNameFilter(filters[ADialog.FilterIndex - 1]);
  if (dlg.exec() != QDialog::Accepted) return false;
  QStringList files = dlg.selectedFiles();
  // On success, Files holds every chosen path in the order Qt gives them, and FileName holds the
  // first of them.
  if (files.isEmpty()) return false;
  ADialog.Files.clear();
  for (const QString& f : files) ADialog.Files.push_back(S(f));
  ADialog.FileName = ADialog.Files.front();
  return true;
}

}  // namespace ui::qt
