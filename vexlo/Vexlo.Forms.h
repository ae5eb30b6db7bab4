// The form base every application form derives from. On the desktop it is the
// toolkit's form: messages go to native dialogs, popups do nothing and no
// bridge object is attached. In web mode the engine calls back into the form
// through the hooks declared here. What differs between the two (messages,
// modal runs, closing, showing, popups) is the form's behaviour object,
// chosen when the form is attached to a web session.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "vexlo/Vexlo.HTML.CSS.h"
#include "vexlo/Vexlo.Instance.h"

namespace orvane {
class IOrvaneSession;
class TOrvaneControl;
class TOrvaneForm;
class TOrvaneDBGrid;
class TOrvaneDBGridColumnButton;
class IOrvaneDBGrid;
class IOrvaneDBGridColumnButton;
}  // namespace orvane

namespace vexlo {

class TVexlo;
class TVexloFormBehaviour;
class TVexloDesktopBehaviour;
class TVexloWebBehaviour;

// Called with the popup's name and a second string the caller passes empty.
using TOnPopup = std::function<void(const std::string& AName, const std::string& AValue)>;
using TOnTagHTML = std::function<void(const std::string& TagString, std::string& ReplaceTag)>;
using TOnUpload =
    std::function<void(const std::vector<std::string>& AFiles, core::TComponent* Sender)>;

class TVexloForm : public ui::TForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TVexloForm(core::TComponent* AOwner);
  // Constructed for a registry: the registry's owner owns the form.
  explicit TVexloForm(TVexloInstance& AOwner);
  ~TVexloForm() override;

  // A form created on a thread that works for a web session (inside its
  // forms guard) gets its bridge object there: the bridge object, its web
  // form, and the page the form declares in ExportVexlo.
  void AfterConstruction() override;
  // The bridge object goes before the controls it mirrors.
  void BeforeDestruction() override;
  // Attaches a bridge object for the session (once), with the web
  // behaviour, and runs ExportVexlo.
  void AttachVexlo(orvane::IOrvaneSession* ASession);

  // --- the bridge's virtual operations, in slot order ---
  // Declares the page; the base declares nothing.
  virtual void ExportVexlo() {}
  virtual void InitControlsVexlo(orvane::TOrvaneControl* /*AOrvaneControl*/) {}
  virtual void RenderVexlo(orvane::TOrvaneControl* /*AOrvaneControl*/,
                           std::string& /*HTMLControl*/) {}
  virtual void CellButtonClick(orvane::TOrvaneDBGrid* /*AOrvaneDBGrid*/,
                               orvane::TOrvaneDBGridColumnButton* /*AOrvaneCellButton*/,
                               int /*ARow*/, int /*AColIndex*/) {}
  virtual void SetupVexlo() {}
  virtual void DoPageLoaded();
  virtual void DoUpload(const std::vector<std::string>& AFiles, core::TComponent* Sender);
  // A cell button of a web grid was clicked on row ARow (the dataset is
  // there): the button's procedure, its click event (sender: this form),
  // then CellButtonClick.
  virtual void DoCellButtonClick(orvane::IOrvaneDBGrid* AOrvaneDBGrid,
                                 orvane::IOrvaneDBGridColumnButton* AOrvaneCellButton, int ARow,
                                 int AColIndex);
  virtual void DoRenderOrvaneControl(orvane::TOrvaneControl* AOrvaneControl,
                                     std::string& HTMLControl);
  virtual void DoInitOrvaneControl(orvane::TOrvaneControl* AOrvaneControl);
  virtual void DoTagHTML(const std::string& TagString, std::string& ReplaceTag);

  // Frees the form at once (Release is not deferred here).
  void DestroyInstance();
  void Release();

  // True only while the form serves a web session.
  bool IsVexloContext() const { return FVexlo != nullptr; }
  // True while the form's web session is closing (nothing can be asked of
  // its page any more); false on the desktop.
  bool WebSessionEnding() const;
  // A member of staff has logged in: in a web session the session is marked
  // logged in (never closed to make room for anonymous pages, no idle limit
  // of an anonymous page). Nothing on the desktop.
  void SetWebSessionLoggedIn();

  // Messages, dialogs, modal runs and closing behave in a web session as on
  // the desktop: the calling handler waits for the person's answer. The
  // page shows the dialog (SweetAlert2) and sends the answer back; the wait
  // lends the session's forms guard to other work, and a session that
  // closes meanwhile ends it with the silent abort.

  // The information box: native and centred on the desktop; on the page a
  // dialog with an OK button.
  void ShowMessage(const std::string& Msg);
  // The message dialog of that type with those buttons; returns the pressed
  // button's modal result (Escape on the page answers as the cancel button
  // of the set: Cancelar, else Não, else OK).
  ui::TModalResult MessageDlg(const std::string& Msg, ui::TMsgDlgType DlgType,
                              ui::TMsgDlgButtons Buttons, int HelpCtx);
  // The same; in a web session AWebResult also receives the result.
  ui::TModalResult MessageDlg(const std::string& Msg, ui::TMsgDlgType DlgType,
                              ui::TMsgDlgButtons Buttons, int HelpCtx,
                              const std::function<void(ui::TModalResult)>& AWebResult);
  // An error report on the page (the web counterpart of the toolkit's
  // standard exception report); returns at once. Nothing on the desktop.
  // AFocusID: the element that takes the focus once it is closed.
  void ShowWebError(const std::string& AMessage, const std::string& AFocusID = "");
  // The modal run. In a web session the form becomes the session's page
  // and the calling session thread waits until the form closes.
  ui::TModalResult ShowModal() override;
  // A modal run that does not wait: AOnClose receives the modal result once
  // the form has closed (in a web session as a work item of its own, after
  // the handler that closed it). On the desktop it follows the modal run.
  void ShowModal(std::function<void(ui::TModalResult)> AOnClose);
  // In a web session: the close checks and OnClose, then the form leaves
  // the session's pages (the previous one shows again) and its modal run
  // ends with its ModalResult (mrCancel when none was set).
  void Close() override;
  // In a web session a top-level form shows as the session's page.
  void SetVisible(bool AValue) override;
  // In a web session a modal run of this form shows it as a popup over the
  // page that is showing (the form joins that page as a nested form), not as
  // a page of its own. Off by default.
  bool ShowModalAsPopup() const { return FShowModalAsPopup; }
  void SetShowModalAsPopup(bool AValue) { FShowModalAsPopup = AValue; }
  // The end of the program: on the desktop the application terminates; in a
  // web session the session ends (its forms and data module go) and the
  // page starts afresh with a new session.
  void EndApplication();
  // A modal web form whose ModalResult a handler set closes now (as the
  // desktop's modal loop would); false when its close checks refused.
  bool CloseWhenModalResult();
  // Popups exist only in web mode: the page opens or closes the popup
  // declared under that name.
  void ShowPopup(const std::string& AName);
  void ClosePopup(const std::string& AName);
  // Called by the web engine's dispatch when the browser opened or closed a popup.
  void PopupOpened(const std::string& AName);
  void PopupClosed(const std::string& AName);

  core::TComponentClass GetTemplateClassForm() const { return FTemplateClassForm; }

  // The application's primary form class has loaded its page.
  bool Showing() const { return FShowing; }

  // Class operations on the global registry.
  template <class T>
  static T* CreateInstance() {
    return GlobalVexloInstance().CreateInstance<T>();
  }
  template <class T>
  static T* GetInstance() {
    return GlobalVexloInstance().GetInstance<T>();
  }

  // Published properties.
  TVexlo* Vexlo() const { return FVexlo; }
  // The web form of the bridge object, or null.
  orvane::TOrvaneForm* OrvaneForm() const;
  core::TComponentClass TemplateClassForm() const { return FTemplateClassForm; }
  void SetTemplateClassForm(core::TComponentClass AValue) { FTemplateClassForm = AValue; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& AValue) { FTitle = AValue; }
  const std::string& SubTitle() const { return FSubTitle; }
  void SetSubTitle(const std::string& AValue) { FSubTitle = AValue; }
  TCSSClass& CSSClass() { return FCSSClass; }
  std::vector<std::string>& PopupsShowing() { return FPopupsShowing; }
  TOnPopup& OnShowPopup() { return FOnShowPopup; }
  TOnPopup& OnClosePopup() { return FOnClosePopup; }
  core::TNotifyEvent& OnPageLoaded() { return FOnPageLoaded; }
  TOnTagHTML& OnTagHTML() { return FOnTagHTML; }
  TOnUpload& OnUpload() { return FOnUpload; }
  // A web modal run of the form has started and the form has not closed
  // yet (the desktop's modal loops are the toolkit's and leave it false).
  // Setting it in a web session marks the form as in a modal run nobody
  // waits for (true), or drops the mark (false).
  bool ShowingModal() const;
  void SetShowingModal(bool AValue);
  TVexloForm* PriorVexlo() const { return FPriorVexlo; }
  void SetPriorVexlo(TVexloForm* AValue);
  bool UsedVexloInstance() const { return FUsedVexloInstance; }
  void SetUsedVexloInstance(bool AValue) { FUsedVexloInstance = AValue; }
  int MessageResponse() const { return FMessageResponse; }

  // Web-mode operations, carried out by the bridge object; on the desktop
  // there is none and they do nothing.
  std::string Language() const;
  void SetLanguage(const std::string& AValue);
  void Clear();
  void Render();
  // Ends the form's web modal run: its waiting caller (or continuation) gets
  // the form's ModalResult.
  void DoCloseShowmodal();
  void ExportVexloAllControls();

 protected:
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override;

 private:
  friend class TVexloDesktopBehaviour;
  friend class TVexloWebBehaviour;

  // Frees the bridge object after taking it out of its session; the form
  // is a desktop form again.
  void DetachVexlo();

  TVexlo* FVexlo = nullptr;  // owned
  int FMessageResponse = 0;
  core::TComponentClass FTemplateClassForm = nullptr;
  std::string FTitle;
  std::string FSubTitle;
  TCSSClass FCSSClass;
  bool FShowing = false;
  std::vector<std::string> FPopupsShowing;
  TOnPopup FOnShowPopup;
  TOnPopup FOnClosePopup;
  core::TNotifyEvent FOnPageLoaded;
  TOnTagHTML FOnTagHTML;
  TOnUpload FOnUpload;
  bool FUsedVexloInstance = false;
  TVexloForm* FPriorVexlo = nullptr;
  bool FShowModalAsPopup = false;
  // Desktop or web; never null.
  std::unique_ptr<TVexloFormBehaviour> FBehaviour;
};

}  // namespace vexlo
