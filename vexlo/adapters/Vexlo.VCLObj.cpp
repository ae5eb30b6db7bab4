/*
 * Holds the behaviour shared by the desktop-control adapters and registers the adapters and web
 * kinds. An adapter finds its web kind through its item's base class and that class's export
 * framework. SetEnabledVisibleProcs and ForwardEvents then wire closures that capture the raw
 * control pointer, so the control must outlive the kind. Each forwarded event runs through
 * RunHandler, which shows handler failures on the page when inside a web form instead of letting
 * them escape. RegisterVexloVCLObjs fills both registries, kinds first, then adapters by class
 * name.
 */
#include "vexlo/adapters/Vexlo.VCLObj.h"

#include "orvane/server/Orvane.Server.Refusals.h"
#include "orvane/server/Orvane.Session.Work.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Log.h"
#include "platform/db/DB.Value.h"
#include "vexlo/Vexlo.BaseClass.h"
#include "vexlo/Vexlo.Forms.h"
#include "vexlo/Vexlo.Orvane.h"
#include "vexlo/Vexlo.Util.h"
#include "vexlo/adapters/Vexlo.Orvane.Button.h"
#include "vexlo/adapters/Vexlo.Orvane.CheckBox.h"
#include "vexlo/adapters/Vexlo.Orvane.Combobox.h"
#include "vexlo/adapters/Vexlo.Orvane.DBCheckBox.h"
#include "vexlo/adapters/Vexlo.Orvane.DBCombobox.h"
#include "vexlo/adapters/Vexlo.Orvane.DBEdit.h"
#include "vexlo/adapters/Vexlo.Orvane.DBGrid.h"
#include "vexlo/adapters/Vexlo.Orvane.DBLookupCombobox.h"
#include "vexlo/adapters/Vexlo.Orvane.DBMemo.h"
#include "vexlo/adapters/Vexlo.Orvane.DBText.h"
#include "vexlo/adapters/Vexlo.Orvane.Edit.h"
#include "vexlo/adapters/Vexlo.Orvane.Image.h"
#include "vexlo/adapters/Vexlo.Orvane.Label.h"
#include "vexlo/adapters/Vexlo.VCLObj.TButton.h"
#include "vexlo/adapters/Vexlo.VCLObj.TCheckBox.h"
#include "vexlo/adapters/Vexlo.VCLObj.TCombobox.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBCheckBox.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBCombobox.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBEdit.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBGrid.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBImage.h"
#include "vexlo/adapters/Vexlo.VCLObj.TImage.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBLookupCombobox.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBMemo.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDBText.h"
#include "vexlo/adapters/Vexlo.VCLObj.TDateTimePicker.h"
#include "vexlo/adapters/Vexlo.VCLObj.TEdit.h"
#include "vexlo/adapters/Vexlo.VCLObj.TLabel.h"
#include "vexlo/adapters/Vexlo.VCLObj.TRadioButton.h"
#include "vexlo/adapters/Vexlo.VCLObj.TSpeedButton.h"

namespace vexlo {

std::vector<std::string> TVexloVCLObj::PropertyCopyList() {
  return TVexloItemVCLObj::DefaultPropertyCopyList();
}

// Returns null when the item has no base class, when the base class has no export framework, or
// when the adapter's KindOf rejects that framework. Callers such as ProcessEventClass then skip
// wiring.
IVexloFrameworkItemPtr TVexloVCLObj::FrameworkItemClass() {
  TVexloClass* base = FVexloItemVCLObj.BaseClass();
  IVexloFrameworkType* framework = base ? base->FrameworkExportType() : nullptr;
  return framework ? KindOf(*framework) : nullptr;
}

// The getters report the recursive state, so a control inside a disabled or hidden parent reads as
// disabled or hidden even if its own flag is set. The setters change only the control's own flag,
// converting the web value with VarToBool.
void SetEnabledVisibleProcs(IVexloFrameworkItem& AKind, ui::TControl* AControl) {
  AKind.SetGetEnabled([AControl] { return orvane::TOrvaneVariant(GetEnabledRecursive(AControl)); });
  AKind.SetSetEnabled([AControl](const orvane::TOrvaneVariant& AValue) {
    AControl->SetEnabled(orvane::VarToBool(AValue));
  });
  AKind.SetGetVisible([AControl] { return orvane::TOrvaneVariant(GetVisibleRecursive(AControl)); });
  AKind.SetSetVisible([AControl](const orvane::TOrvaneVariant& AValue) {
    AControl->SetVisible(orvane::VarToBool(AValue));
  });
}

// Runs a desktop handler for a web event. Abort passes through untouched. A required-field error
// or any other exception is shown on the page when the control sits on a Vexlo form in Vexlo
// context, and is rethrown otherwise.
void RunHandler(ui::TControl* AControl, const std::function<void()>& AHandler) {
  try {
    AHandler();
  } catch (const core::EAbort&) {
    throw;
  } catch (const db::ERequiredField& e) {
    auto* form = AControl ? dynamic_cast<TVexloForm*>(AControl->GetParentForm()) : nullptr;
    orvane::IOrvaneSession* session = orvane::CurrentOrvaneSession();
    // Without a session the element ID of the empty field cannot be computed, so the error goes
    // back to the caller.
    if (!form || !form->IsVexloContext() || !session) throw;
    // As below; the field left empty takes the focus once it is read.
    core::LogWarning("vexlo", "um registro sem um campo obrigatório não foi gravado");
    form->ShowWebError(e.what(), orvane::RequiredFieldElementID(*session, e));
  } catch (const std::exception& e) {
    auto* form = AControl ? dynamic_cast<TVexloForm*>(AControl->GetParentForm()) : nullptr;
    if (!form || !form->IsVexloContext()) throw;
    // The message may carry what the visitor typed: the page shows it, the
    // log only names the control.
    core::LogWarning(
        "vexlo", "o tratador de " + AControl->Name() + " falhou; o erro foi mostrado na página");
    form->ShowWebError(e.what());
  }
}

namespace {

// Reads the "key" parameter of the web request and maps the HTML key to a virtual-key code,
// truncated to 16 bits.
uint16_t KeyOf(const orvane::TStringList& AParameters) {
  return static_cast<uint16_t>(orvane::ConvertHTMLKeyToVK(orvane::ValueOf(AParameters, "key")));
}

}  // namespace

// AEvents is a bit mask of fe* flags. A slot is set only when its flag is present and the control
// already has a handler, so events without a desktop handler stay unwired. Enter, exit and key
// events need a windowed control and are skipped for plain controls.
void ForwardEvents(IVexloFrameworkItem& AKind, ui::TControl* AControl, unsigned AEvents) {
  if (!AControl) return;
  if ((AEvents & feClick) && AControl->OnClick)
    AKind.SetOnClick(NotifyProc(AControl, &ui::TControl::OnClick));
  auto* win = dynamic_cast<ui::TWinControl*>(AControl);
  if (!win) return;
  if ((AEvents & feEnter) && win->OnEnter)
    AKind.SetOnEnter(NotifyProc(win, &ui::TWinControl::OnEnter));
  if ((AEvents & feExit) && win->OnExit) AKind.SetOnExit(NotifyProc(win, &ui::TWinControl::OnExit));
  if ((AEvents & feKeyDown) && win->OnKeyDown)
    AKind.SetOnKeyDown([win](orvane::TStringList& AParameters) {
      uint16_t key = KeyOf(AParameters);
      // The handler is checked again at event time because it may have been cleared after wiring.
      // The third argument is passed as zero.
      if (win->OnKeyDown) RunHandler(win, [&] { win->OnKeyDown(win, key, 0); });
    });
  // Set after the key-down procedure, in the same slot.
  if ((AEvents & feKeyPress) && win->OnKeyPress)
    AKind.SetOnKeyDown([win](orvane::TStringList& AParameters) {
      char32_t key = KeyOf(AParameters);
      if (win->OnKeyPress) RunHandler(win, [&] { win->OnKeyPress(win, key); });
    });
}

namespace {

// Registers a factory under the adapter's class name that builds the adapter around the given
// item.
template <class TAdapter>
void Adapter(const char* AName) {
  RegisterVexloVCLObj(AName, [](TVexloItemVCLObj& AItem) -> std::unique_ptr<IVexloVCLObj> {
    return std::make_unique<TAdapter>(AItem);
  });
}

// Registers a factory for a framework kind. Each call makes a new shared instance bound to the
// framework.
template <class TKind>
void Kind(TVexloFrameworkKind AKind) {
  RegisterVexloFrameworkItem(AKind,
                             [](TVexloOrvaneFramework& AFramework) -> IVexloFrameworkItemPtr {
                               return std::make_shared<TKind>(&AFramework);
                             });
}

}  // namespace

void RegisterVexloVCLObjs() {
  using K = TVexloFrameworkKind;
  Kind<OrvaneButton>(K::Button);
  Kind<OrvaneEdit>(K::Edit);
  Kind<OrvaneLabel>(K::Text);
  Kind<OrvaneCheckBox>(K::CheckBox);
  Kind<OrvaneDBCheckBox>(K::DBCheckBox);
  Kind<OrvaneDBText>(K::DBText);
  Kind<OrvaneDBEdit>(K::DBEdit);
  Kind<OrvaneDBMemo>(K::DBMemo);
  Kind<OrvaneDBCombobox>(K::DBCombobox);
  Kind<OrvaneDBLookupCombobox>(K::DBLookupCombobox);
  Kind<OrvaneCombobox>(K::Combobox);
  Kind<OrvaneDBGrid>(K::DBGrid);
  Kind<OrvaneImage>(K::Image);

  Adapter<TVCLObjTLabel>("TVCLObjTLabel");
  Adapter<TVCLObjTEdit>("TVCLObjTEdit");
  Adapter<TVCLObjTButton>("TVCLObjTButton");
  Adapter<TVCLObjTSpeedButton>("TVCLObjTSpeedButton");
  Adapter<TVCLObjTDBText>("TVCLObjTDBText");
  Adapter<TVCLObjTDBMemo>("TVCLObjTDBMemo");
  Adapter<TVCLObjTDBLookupCombobox>("TVCLObjTDBLookupCombobox");
  Adapter<TVCLObjTDBGrid>("TVCLObjTDBGrid");
  Adapter<TVCLObjTDBEdit>("TVCLObjTDBEdit");
  Adapter<TVCLObjTDBCombobox>("TVCLObjTDBCombobox");
  Adapter<TVCLObjTDBCheckBox>("TVCLObjTDBCheckBox");
  Adapter<TVCLObjTDateTimePicker>("TVCLObjTDateTimePicker");
  Adapter<TVCLObjTCombobox>("TVCLObjTCombobox");
  Adapter<TVCLObjTCheckBox>("TVCLObjTCheckBox");
  Adapter<TVCLObjTRadioButton>("TVCLObjTRadioButton");
  // Beyond the fifteen: the data-aware picture.
  Adapter<TVCLObjTDBImage>("TVCLObjTDBImage");
  Adapter<TVCLObjTImage>("TVCLObjTImage");
}

}  // namespace vexlo
