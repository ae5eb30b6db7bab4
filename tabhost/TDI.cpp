/*
 * Keeps the host's tab strip and its forms in step. MostrarFormulario either brings an existing
 * tab of the class forward through Pagina, or builds the form on a fresh sheet through NovaAba and
 * CriarFormulario. The form is the sheet's first owned component, which Formulario reads back.
 * Closing goes through CloseTab, from the menu, the close button, Fechar or WM_CLOSE_TAB. The
 * strip's Change calls AbaAtivaMudou, which records the front tab in FAbaNaFrente and notifies
 * IAbaReexibida forms. FClosingAll silences both the notices and the default-form reopening during
 * teardown.
 */
#include "tabhost/TDI.h"

#include "platform/core/Log.h"

namespace tabhost {

// ---------------------------------------------------------------------------
// TPageControl

const core::TClassInfo& TPageControl::StaticClass() {
  static core::TClassInfo info("TPageControl", &TTabCloseButton::StaticClass(),
                               core::FactoryOf<TPageControl>());
  return info;
}

TPageControl::TPageControl(core::TComponent* AOwner) : TTabCloseButton(AOwner) {}

void TPageControl::Change() {
  TTabCloseButton::Change();
  // The notice reaches a host only when the strip's owner is a TTDI, as CriarPageControl makes it.
  if (auto* host = dynamic_cast<TTDI*>(Owner())) host->AbaAtivaMudou();
}

// ---------------------------------------------------------------------------
// TTDI

const core::TClassInfo& TTDI::StaticClass() {
  static core::TClassInfo info = [] {
    core::TClassInfo c("TTDI", &ui::TWinControl::StaticClass(), nullptr);
    c.AddProperty(CORE_PROP(TTDI, bool, "MostrarMenuPopup", core::TPropKind::Bool, "Boolean",
                            MostrarMenuPopup, SetMostrarMenuPopup));
    c.AddProperty(CORE_PROP_RO(TTDI, core::TComponent*, "PageControl", core::TPropKind::Component,
                               "TPageControl", PageControl));
    return c;
  }();
  return info;
}

TTDI::TTDI(ui::TWinControl* AOwner, ui::TFormClass aFormPadrao) : ui::TWinControl(AOwner) {
  // Done before CriarPageControl, which places the strip on Parent(), so that the strip lands on
  // AOwner.
  SetParent(AOwner);
  CriarPageControl();
  FFormPadrao = aFormPadrao;
  if (FFormPadrao) MostrarFormulario(FFormPadrao, false);
}

TTDI::~TTDI() {
  BeginDestroy();
  // Set again in case BeforeDestruction did not run, so that sheets freed below neither reopen the
  // default form nor notify forms.
  FClosingAll = true;
  DestroyComponents();
  // The strip and the popup (owned by the strip) were freed by DestroyComponents.
  FPageControl = nullptr;
  FPopup = nullptr;
}

void TTDI::BeforeDestruction() {
  // The tabs close first, while the whole host still exists; the default
  // form is not brought back meanwhile.
  FClosingAll = true;
  try {
    // An exception while closing is reported, and the base class's BeforeDestruction still runs.
    Fechar(true);
  } catch (...) {
    ui::Application->HandleException(std::current_exception());
  }
  ui::TWinControl::BeforeDestruction();
}

void TTDI::CriarPageControl() {
  FPageControl = new TPageControl(this);
  // Hidden until NovaAba adds the first tab; the close paths hide it again when PageCount reaches
  // 0.
  FPageControl->SetVisible(false);
  FPageControl->SetAlign(ui::alClient);
  // The strip sits on the host's parent, not on the host.
  FPageControl->SetParent(Parent());
  FPageControl->OnDragOver = [this](core::TComponent* Sender, core::TComponent* Source, int X,
                                    int Y, ui::TDragState State, bool& Accept) {
    PageControlDragOver(Sender, Source, X, Y, State, Accept);
  };
  FPageControl->OnMouseDown = [this](core::TComponent* Sender, ui::TMouseButton Button,
                                     ui::TShiftState Shift, int X,
                                     int Y) { PageControlMouseDown(Sender, Button, Shift, X, Y); };
  FPageControl->OnDragDrop = [this](core::TComponent* Sender, core::TComponent* Source, int X,
                                    int Y) { PageControlDragDrop(Sender, Source, X, Y); };
  FPageControl->OnCloseClick = [this](core::TComponent* Sender) { PageControlCloseClick(Sender); };
}

void TTDI::MostrarFormulario(ui::TFormClass Classe, bool Multi) {
  if (!Classe) return;
  if (!Multi) {
    ui::TTabSheet* anterior = FPageControl->ActivePage();
    // A tab of the class comes to the front. When there is none the active
    // tab stays until the new one replaces it, so hiding it does not count
    // as hiding the last tab.
    if (ui::TTabSheet* pagina = Pagina(Classe)) {
      FPageControl->SetActivePage(pagina);
      // SetActivePage to the page already active leaves the front tab unchanged, so the form is
      // told directly.
      if (FPageControl->ActivePage() == anterior) {
        // Chosen again while in front: shown again all the same.
        AvisarAbaReexibida(pagina);
        return;
      }
      // Change is raised here so that AbaAtivaMudou sees the new front tab and tells its form.
      FPageControl->Change();
      return;
    }
  }
  CriarFormulario(Classe);
}

// Returns the next tab of the class after the active one, falling back to the active one. With
// tabs A, B, A, tab 0 active and class A: start 0, tab 0 is skipped as active, and tab 2 is
// returned. With tab 2 active, tab 2 is returned.
ui::TTabSheet* TTDI::Pagina(ui::TFormClass aClasseForm) const {
  ui::TTabSheet* active = FPageControl->ActivePage();
  int start = 0;
  if (active) {
    ui::TCustomForm* f = Formulario(active->PageIndex());
    // InheritsFrom lets forms of subclasses count as the class.
    if (f && f->ClassType().InheritsFrom(aClasseForm)) start = active->PageIndex();
  }
  ui::TTabSheet* found = nullptr;
  for (int i = start; i < FPageControl->PageCount(); ++i) {
    ui::TCustomForm* f = Formulario(i);
    if (!f || !f->ClassType().InheritsFrom(aClasseForm)) continue;
    found = FPageControl->Pages(i);
    if (found != active) break;
  }
  return found;
}

ui::TTabSheet* TTDI::NovaAba() {
  auto* sheet = new ui::TTabSheet(FPageControl);
  sheet->SetPageControl(FPageControl);
  sheet->SetTabVisible(true);
  // Placeholder until CriarFormulario sets the form's caption.
  sheet->SetCaption("Carregando...");
  sheet->OnHide = [this](core::TComponent* Sender) { OnTabHide(Sender); };
  sheet->SetPopupMenu(nullptr);
  FPageControl->SetVisible(true);
  FPageControl->SetActivePage(sheet);
  // AbaAtivaMudou records the new sheet as the front tab. It has no form yet, so Formulario
  // returns nullptr and nothing is notified.
  FPageControl->Change();
  FPageControl->UpdateCloseButtons();
  return sheet;
}

void TTDI::CriarFormulario(ui::TFormClass Classe) {
  ui::TTabSheet* sheet = NovaAba();
  ui::TCustomForm* form = nullptr;
  try {
    // Owned by the sheet, the form becomes its component INDEX_FORM, where Formulario looks.
    core::TComponent* c = Classe->Create(sheet);
    form = dynamic_cast<ui::TCustomForm*>(c);
    if (!form) {
      // A non-form object is freed before the error, so nothing stays on the sheet.
      c->Free();
      throw core::EToolkitError("A classe " + Classe->ClassName() + " não é um formulário");
    }
    form->AfterConstruction();
  } catch (...) {
    // A form that could not be built leaves no tab behind.
    sheet->Free();
    // The strip hides again if the failed tab was the only one.
    FPageControl->SetVisible(FPageControl->PageCount() > 0);
    FPageControl->UpdateCloseButtons();
    throw;
  }
  form->SetAlign(ui::alClient);
  form->SetBorderStyle(ui::bsNone);
  form->SetParent(FPageControl->ActivePage());
  // Entering the sheet runs the handler the form had at this moment.
  sheet->OnEnter = form->OnActivate;
  sheet->SetCaption(form->Caption() + EspacosBotaoFechar);
  form->Show();
  try {
    // The focus goes to the first control in the form's keyboard order.
    form->SetActiveControl(nullptr);
    form->Perform(ui::WM_NEXTDLGCTL, 0, 0);
  } catch (...) {
    // The tab is open and usable without the first focus.
    core::LogWarning("tabhost", "Foco inicial do formulário " + form->Name() +
                                    " não definido: " + core::CurrentExceptionText());
  }
}

ui::TCustomForm* TTDI::Formulario(int Pagina) const {
  if (Pagina < 0 || Pagina >= FPageControl->PageCount()) return nullptr;
  ui::TTabSheet* sheet = FPageControl->Pages(Pagina);
  // A sheet with no component (form not yet built, or already freed) has no form.
  if (sheet->ComponentCount() <= INDEX_FORM) return nullptr;
  return dynamic_cast<ui::TCustomForm*>(sheet->Components(INDEX_FORM));
}

void TTDI::CloseTab(int Pagina) {
  if (Pagina < 0 || Pagina >= FPageControl->PageCount()) return;
  ui::TTabSheet* sheet = FPageControl->Pages(Pagina);
  if (ui::TCustomForm* form = Formulario(Pagina)) {
    form->Close();
    // A form still visible after Close is kept, and so is its tab.
    if (!form->Visible()) form->Free();
    // Looks the sheet up by its current index. The tab goes only once its form is gone.
    if (Formulario(sheet->PageIndex()) == nullptr) {
      // Off the strip first, so that the tab being hidden is no longer
      // counted; then its hide handler runs and the sheet goes.
      sheet->SetPageControl(nullptr);
      sheet->SetVisible(false);
      // Keeps the freed sheet's address out of FAbaNaFrente, so the tab uncovered next counts as a
      // change.
      if (FAbaNaFrente == sheet) FAbaNaFrente = nullptr;
      sheet->Free();
      // Lets AbaAtivaMudou notify the form of the tab that is now in front.
      FPageControl->Change();
      FPageControl->Refresh();
      Refresh();
    }
  }
  // Also runs when Close kept the form, so the strip's visibility always follows the tab count.
  FPageControl->SetVisible(FPageControl->PageCount() > 0);
}

void TTDI::Fechar(bool Todas) {
  if (!FPageControl || !FPageControl->ActivePage()) return;
  if (Todas) {
    // Going backwards, closing a tab never moves the tabs still to visit. The bound check skips
    // indices past a strip that shrank by more than one.
    for (int i = FPageControl->PageCount() - 1; i >= 0; --i)
      if (i < FPageControl->PageCount()) CloseTab(i);
  } else {
    CloseTab(FPageControl->ActivePageIndex());
  }
}

void TTDI::OnTabHide(core::TComponent*) {
  // Acts only when exactly one tab is on the strip as a sheet hides, a default form is set and the
  // host is not closing everything.
  if (FClosingAll || !FFormPadrao || FPageControl->PageCount() != 1) return;
  MostrarFormulario(FFormPadrao, false);
  FPageControl->SetActivePage(Pagina(FFormPadrao));
}

void TTDI::AbaAtivaMudou() {
  ui::TTabSheet* ativa = FPageControl ? FPageControl->ActivePage() : nullptr;
  // A Change that leaves the same tab in front notifies nobody.
  if (FClosingAll || ativa == FAbaNaFrente) return;
  FAbaNaFrente = ativa;
  // A new tab has no form yet: the form reads what it shows when it opens.
  if (ativa) AvisarAbaReexibida(ativa);
}

void TTDI::AvisarAbaReexibida(ui::TTabSheet* APagina) {
  // Sheets without a form, and forms that do not implement IAbaReexibida, are skipped.
  if (auto* form = dynamic_cast<IAbaReexibida*>(Formulario(APagina->PageIndex())))
    form->AbaReexibida();
}

void TTDI::VisualizarAbas(const std::shared_ptr<IVisualizador>& Visualizador,
                          ui::TFormClass NaoExibir) {
  if (!Visualizador) return;
  for (int i = 0; i < FPageControl->PageCount(); ++i) {
    ui::TCustomForm* f = Formulario(i);
    // Compares the exact class: subclasses of NaoExibir are still visited.
    if (f && &f->ClassType() != NaoExibir) Visualizador->Visualizar(f);
  }
}

void TTDI::SetFormPadrao(ui::TFormClass AValue) {
  if (AValue == FFormPadrao) return;
  FFormPadrao = AValue;
  // The default form opens only when no tab is active.
  if (FFormPadrao && !FPageControl->ActivePage()) MostrarFormulario(FFormPadrao, false);
}

bool TTDI::MostrarMenuPopup() const {
  return FPageControl->PopupMenu() != nullptr;
}

void TTDI::SetMostrarMenuPopup(bool AValue) {
  if (!AValue) {
    FPageControl->SetPopupMenu(nullptr);
    return;
  }
  // The menu is built once. Turning the option off only detaches it, and turning it on again
  // reuses it.
  if (!FPopup) {
    // Owned by the strip, so the strip's destruction frees it.
    FPopup = new ui::TPopupMenu(FPageControl);
    FPopup->SetName("pop");
    AddMenuItem("Fechar janela", ui::ShortCut(ui::VK_F4, ui::ssCtrl),
                [this](core::TComponent* Sender) { MenuFechar(Sender); });
    AddMenuItem("Fechar todas as janelas", 0,
                [this](core::TComponent* Sender) { MenuFecharTodas(Sender); });
  }
  FPageControl->SetPopupMenu(FPopup);
}

ui::TMenuItem* TTDI::AddMenuItem(const std::string& aCaption, ui::TShortCut Atalho,
                                 const core::TNotifyEvent& aClick) {
  auto* item = new ui::TMenuItem(FPopup);
  item->SetCaption(aCaption);
  item->SetShortCut(Atalho);
  item->OnClick = aClick;
  FPopup->Items()->Add(item);
  return item;
}

void TTDI::MenuFechar(core::TComponent*) {
  Fechar(false);
}
void TTDI::MenuFecharTodas(core::TComponent*) {
  Fechar(true);
}

void TTDI::PageControlCloseClick(core::TComponent*) {
  Fechar(false);
}

void TTDI::PageControlMouseDown(core::TComponent*, ui::TMouseButton Button, ui::TShiftState, int,
                                int) {
  // Every left press starts a drag of the strip. DragOver accepts only the strip as source, so
  // only tabs are reordered.
  if (Button == ui::mbLeft) FPageControl->BeginDrag(false);
}

void TTDI::PageControlDragOver(core::TComponent*, core::TComponent* Source, int, int,
                               ui::TDragState, bool& Accept) {
  Accept = Source == FPageControl;
}

void TTDI::PageControlDragDrop(core::TComponent*, core::TComponent*, int X, int Y) {
  for (int i = 0; i < FPageControl->PageCount(); ++i) {
    ui::TRect r;
    // TCM_GETITEMRECT fills r with tab i's rectangle in strip coordinates.
    FPageControl->Perform(TCM_GETITEMRECT, i, reinterpret_cast<intptr_t>(&r));
    if (r.Contains(ui::TPoint{X, Y})) {
      ui::TTabSheet* active = FPageControl->ActivePage();
      // The active tab moves to the index of the tab under the drop point. A drop on no tab
      // changes nothing.
      if (active && active->PageIndex() != i) active->SetPageIndex(i);
      return;
    }
  }
}

void TTDI::WndProc(ui::TMessage& m) {
  if (m.Msg == WM_CLOSE_TAB) {
    // An index outside the strip is ignored by CloseTab.
    CloseTab(static_cast<int>(m.WParam));
    return;
  }
  ui::TWinControl::WndProc(m);
}

}  // namespace tabhost
