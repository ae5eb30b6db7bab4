/*
 * The main window's code: the constructor builds the top bar, the side menu from the kGrupos
 * table, the menu bar and the logo, then wires every entry. Menu items run handlers that check a
 * permission and open a form in the tab host FTDI; side buttons either fold a group or click the
 * matching menu item, so both paths share one handler. The same tables drive ExportVexlo, which
 * lays out the web page. AtualizarEstadoWeb pushes the menu's JSON state to the page, and
 * AbasMudaram defers tab changes to SincronizarAbasWeb, which rebuilds the page's tabs. FormCreate
 * must run before any handler that uses FTDI.
 */
#include "app/uMenu.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/uCadPessoas.h"
#include "app/uCadPrefeitura.h"
#include "app/uCadSituacao.h"
#include "app/uCadTipoSolicitacao.h"
#include "app/uCadTipoUnidade.h"
#include "app/uCadTipoUsuario.h"
#include "app/uCadUnidades.h"
#include "app/uCadUsuarios.h"
#include "app/uConfiguracoes.h"
#include "app/uDM.h"
#include "app/uLisSolicitacoes.h"
#include "app/uLogAcessos.h"
#include "app/uResources.h"
#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Util.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.Item.Nested.h"
#include "vexlo/Vexlo.Item.VCLObj.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.MainMenu.h"
#include "vexlo/Vexlo.Orvane.Form.h"
#include "vexlo/Vexlo.h"

namespace app {

TfMenu* fMenu = nullptr;
// Created by FormCreate and set to null by the destructor before the host is freed; the handlers
// below dereference it without a check.
TSessionGlobal<tabhost::TTDI> FTDI;

// The function-local static builds the class record once, on first call, with its name, parent
// class and a factory for TfMenu.
const core::TClassInfo& TfMenu::StaticClass() {
  static core::TClassInfo info("TfMenu", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfMenu>());
  return info;
}

namespace {

// The city hall name's width at design size, and the room kept after its text.
constexpr int kNomeLargura = 328;
// Added to the measured text width in AjustarNomePrefeitura, so the name never touches the next
// control.
constexpr int kNomeMargem = 8;
constexpr ui::TColor kGroupColor = ui::clSilver;
// The side menu: its width open and folded to its pictures; its buttons'
// height (a folded group shows its header alone), and that of the first and
// last button.
constexpr int kMenuLargura = 200;
// Wide enough for the pictures alone: btnRecolherClick switches pnlMenu between this width and
// kMenuLargura.
constexpr int kMenuLarguraRecolhido = 36;
// Also a folded group's height: the header is the group's first button at top 0, so a panel this
// tall shows only the header. For example, pnlCadastros holds six buttons, 6 × 33 = 198 of its
// 200.
constexpr int kBotaoAltura = 33;
constexpr int kPontaAltura = 30;

// A picture of the menu: built into the program for the desktop, the same
// picture under the web root's img/menu for the page.
struct TFiguraMenu {
  // Returns the picture's bytes, which MakeButton and the constructor load with LoadFromData.
  std::string_view (*Desktop)();
  const char* Web;
  // For example, Web "menu_user" gives "img/menu/menu_user.png", a path relative to the page.
  std::string URL() const { return std::string("img/menu/") + Web + ".png"; }
};

// A side-menu button: where the form keeps it, its name, caption and picture.
struct TBotaoMenu {
  // Member pointer to the form field: MakeButton writes the new button through it, and ExportVexlo
  // reads it back. The table and the field therefore name the same control.
  ui::TSpeedButton* TfMenu::*Campo;
  const char* Nome;
  const char* Legenda;
  TFiguraMenu Figura;
  // Only btnOpcao1 ("Relatório") is built disabled, and AplicarPermissoes never lists it, so it
  // stays disabled.
  bool Habilitado = true;
};

// A group of the side menu: where the form keeps its panel, the panel's
// name, its height when expanded, and its buttons, the header first.
struct TGrupoMenu {
  // Filled by the constructor. AlternarGrupo compares it with the panel it is given to find the
  // group's index in FGruposRecolhidos.
  ui::TPanel* TfMenu::*Painel;
  const char* Nome;
  // The height the panel returns to when expanded. The constructor also adds it up to place the
  // next group's panel.
  int AlturaExpandida;
  std::vector<TBotaoMenu> Botoes;
};

// The side menu's groups, top to bottom: the construction, the toggles and
// the web page all read this table.
const TGrupoMenu kGrupos[] = {
    {&TfMenu::pnlSolicitacoes,
     "pnlSolicitacoes",
     103,
     {{&TfMenu::btnMenuCategoria1,
       "btnMenuCategoria1",
       "Solicitações",
       {ResMenuSolicitacoes, "menu_solicitacoes"}},
      {&TfMenu::SpeedButton4,
       "SpeedButton4",
       "Gerenciamento",
       {ResMenuGerenciamento, "menu_gerenciamento"}},
      {&TfMenu::btnOpcao1, "btnOpcao1", "Relatório", {ResMenuRelatorio, "menu_relatorio"}, false}}},
    {&TfMenu::pnlUsuarios,
     "pnlUsuarios",
     103,
     {{&TfMenu::SpeedButton2, "SpeedButton2", "Usuários", {ResMenuUsuarios, "menu_usuarios"}},
      {&TfMenu::SpeedButton1,
       "SpeedButton1",
       "Cad Usuários",
       {ResMenuCadUsuarios, "menu_cad_usuarios"}},
      {&TfMenu::SpeedButton3,
       "SpeedButton3",
       "Tipos de Usuário",
       {ResMenuTiposUsuario, "menu_tipos_usuario"}}}},
    {&TfMenu::pnlCadastros,
     "pnlCadastros",
     200,
     {{&TfMenu::SpeedButton5, "SpeedButton5", "Cadastros", {ResMenuCadastros, "menu_cadastros"}},
      {&TfMenu::SpeedButton6, "SpeedButton6", "Prefeitura", {ResMenuPrefeitura, "menu_prefeitura"}},
      {&TfMenu::SpeedButton7, "SpeedButton7", "Unidades", {ResMenuUnidades, "menu_unidades"}},
      {&TfMenu::SpeedButton8,
       "SpeedButton8",
       "Tipos de Unidade",
       {ResMenuTiposUnidade, "menu_tipos_unidade"}},
      {&TfMenu::SpeedButton9,
       "SpeedButton9",
       "Tipos de Solicitações",
       {ResMenuTiposSolicitacao, "menu_tipos_solicitacao"}},
      {&TfMenu::SpeedButton10,
       "SpeedButton10",
       "Situações",
       {ResMenuSituacoes, "menu_situacoes"}}}},
};

// Outside the groups: "Recolher" on top, "Configurações" at the bottom, and
// the pictures of the top bar's buttons.
const TBotaoMenu kRecolher{
    &TfMenu::btnRecolher, "btnRecolher", "Recolher", {ResMenuRecolher, "menu_recolher"}};
const TBotaoMenu kConfiguracoes{&TfMenu::SpeedButton12,
                                "SpeedButton12",
                                "Configurações",
                                {ResMenuConfiguracoes, "menu_configuracoes"}};
const TFiguraMenu kFiguraFechar{ResMenuFechar, "menu_fechar"};
const TFiguraMenu kFiguraUser{ResMenuUser, "menu_user"};

// A group's element id on the page (the state pushed to the page names it).
std::string IdGrupoWeb(const TGrupoMenu& AGrupo) {
  // The same string names the group's div id in ExportVexlo and its key in EstadoWeb's "grupos"
  // object. The page script can only match the two because both come from here.
  return orvane::UpperCase(AGrupo.Nome);
}

// Parent, bounds and alignment are set in that order, so the given top and size hold until
// alignment takes over.
ui::TPanel* MakePanel(ui::TWinControl* AParent, const std::string& AName, ui::TAlign AAlign,
                      int ATop, int AWidth, int AHeight) {
  // Owned by the form the panel is on (a panel right on the form belongs to
  // the form, not to the form's owner).
  auto* p = new ui::TPanel(
      dynamic_cast<ui::TCustomForm*>(AParent) || !AParent->Owner() ? AParent : AParent->Owner());
  p->SetName(AName);
  p->SetParent(AParent);
  p->SetBounds(0, ATop, AWidth, AHeight);
  p->SetAlign(AAlign);
  p->SetBevelOuter(ui::bvNone);
  p->SetShowCaption(false);
  return p;
}

// A side-menu button, kept in its field of the form: picture left of the
// caption, 5 pixels from the edge, 10 between picture and text.
ui::TSpeedButton* MakeButton(TfMenu& AForm, ui::TWinControl* AParent, const TBotaoMenu& ABotao,
                             int ATop, int AHeight) {
  // Always owned by the form. The width is read from the parent at creation, and alTop stacks the
  // buttons in the order of their tops.
  auto* b = new ui::TSpeedButton(&AForm);
  b->SetName(ABotao.Nome);
  b->SetParent(AParent);
  b->SetBounds(0, ATop, AParent->Width(), AHeight);
  b->SetAlign(ui::alTop);
  b->SetCaption(ABotao.Legenda);
  b->SetFlat(true);
  b->SetLayout(ui::blGlyphLeft);
  b->SetMargin(5);
  b->SetSpacing(10);
  b->Glyph().LoadFromData(ABotao.Figura.Desktop());
  b->SetEnabled(ABotao.Habilitado);
  // Later code, such as the OnClick wiring and AplicarPermissoes, reaches the button only through
  // this field.
  AForm.*ABotao.Campo = b;
  return b;
}

// Add appends, so the order of the MakeItem calls is the menu's order. An empty name leaves the
// item unnamed, but every call here passes one.
ui::TMenuItem* MakeItem(core::TComponent* AOwner, ui::TMenuItem* AParent, const std::string& AName,
                        const std::string& ACaption) {
  auto* i = new ui::TMenuItem(AOwner);
  if (!AName.empty()) i->SetName(AName);
  i->SetCaption(ACaption);
  AParent->Add(i);
  return i;
}

}  // namespace

TfMenu::TfMenu(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fMenu");
  SetCaption("Menu");
  SetWindowState(ui::wsMaximized);
  SetClientWidth(928);
  SetClientHeight(511);
  SetColor(ui::clWhite);
  Font().SetName("Segoe UI");
  Font().SetSize(9);
  // Paired with EnableAlign near the end of the constructor: until then, controls keep the
  // SetBounds positions given here.
  DisableAlign();

  // Top bar: the city hall's name, and the close and person buttons on the right.
  Panel1 = MakePanel(this, "Panel1", ui::alTop, 0, 928, 41);
  DBText1 = new ui::TDBText(this);
  DBText1->SetName("DBText1");
  DBText1->SetParent(Panel1);
  // 328 is kNomeLargura, the start width that AjustarNomePrefeitura keeps as a minimum.
  DBText1->SetBounds(0, 0, 328, 41);
  DBText1->SetAlign(ui::alLeft);
  DBText1->Font().SetStyle(ui::fsBold);
  DBText1->Font().SetSize(14);
  DBText1->SetLayout(ui::tlCenter);
  // The name gets the width it needs, within the bar (AjustarNomePrefeitura).
  DBText1->SetAutoSize(true);
  DBText1->SetEllipsisPosition(ui::epEndEllipsis);
  // DM must exist before the menu is built: the name is read from the NOME_PREFEITURA field of its
  // prefeitura data source.
  DBText1->SetDataSource(DM->dtsPrefeitura);
  DBText1->SetDataField("NOME_PREFEITURA");

  btnFechar = new ui::TSpeedButton(this);
  btnFechar->SetName("btnFechar");
  btnFechar->SetParent(Panel1);
  // The right-aligned controls are laid out right to left: btnFechar at 888 = 928 − 40, then
  // Panel2 as a 4-pixel gap at 884, then btnUser at 844 = 884 − 40.
  btnFechar->SetBounds(888, 1, 40, 39);
  btnFechar->SetAlign(ui::alRight);
  btnFechar->SetHint("Sair do sistema (Fechar)");
  btnFechar->SetShowHint(true);
  btnFechar->SetLayout(ui::blGlyphTop);
  btnFechar->SetFlat(true);
  btnFechar->Glyph().LoadFromData(kFiguraFechar.Desktop());

  Panel2 = MakePanel(Panel1, "Panel2", ui::alRight, 0, 4, 41);
  Panel2->SetLeft(884);

  btnUser = new ui::TSpeedButton(this);
  btnUser->SetName("btnUser");
  btnUser->SetParent(Panel1);
  btnUser->SetBounds(844, 1, 40, 39);
  btnUser->SetAlign(ui::alRight);
  btnUser->SetHint("Cadastro de Pessoas Físicas e Juríridas");
  btnUser->SetShowHint(true);
  btnUser->SetLayout(ui::blGlyphTop);
  btnUser->SetFlat(true);
  btnUser->Glyph().LoadFromData(kFiguraUser.Desktop());

  // The side menu: "Recolher", the groups and "Configurações".
  pnlMenu = MakePanel(this, "pnlMenu", ui::alLeft, 41, kMenuLargura, 470);
  pnlMenu->SetStyleElements(0);
  pnlMenu->SetColor(ui::clWhite);
  // Holds the loop's computed tops until EnableAlign on pnlMenu, so the alTop groups stack in
  // table order.
  pnlMenu->DisableAlign();
  // "Recolher" sits at top 0, kPontaAltura (30) tall.
  MakeButton(*this, pnlMenu, kRecolher, 0, kPontaAltura)->Font().SetStyle(ui::fsBold);
  // The groups start below "Recolher": Solicitações at 30, Usuários at 30 + 103 = 133, Cadastros
  // at 133 + 103 = 236.
  int top = kPontaAltura;
  for (const TGrupoMenu& grupo : kGrupos) {
    ui::TPanel* painel =
        MakePanel(pnlMenu, grupo.Nome, ui::alTop, top, kMenuLargura, grupo.AlturaExpandida);
    painel->SetColor(kGroupColor);
    this->*grupo.Painel = painel;
    for (size_t i = 0; i < grupo.Botoes.size(); ++i)
      MakeButton(*this, painel, grupo.Botoes[i], static_cast<int>(i) * kBotaoAltura, kBotaoAltura);
    top += grupo.AlturaExpandida;
  }
  // One flag per group, all expanded. It must be sized before AlternarGrupo or EstadoWeb index it.
  FGruposRecolhidos.assign(std::size(kGrupos), false);
  // Placed at 470 − 30 = 440 and then aligned to the bottom, so it stays at the foot however tall
  // pnlMenu becomes.
  MakeButton(*this, pnlMenu, kConfiguracoes, pnlMenu->Height() - kPontaAltura, kPontaAltura)
      ->SetAlign(ui::alBottom);
  pnlMenu->EnableAlign();

  Image1 = new ui::TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  // Fills what the bar and the menu leave: 928 − 200 = 728 wide and 511 − 41 = 470 tall, then
  // alClient.
  Image1->SetBounds(kMenuLargura, 41, 728, 470);
  Image1->SetAlign(ui::alClient);
  Image1->SetCenter(true);
  Image1->Picture().LoadFromData(ResLogo());

  // The menu bar.
  MainMenu1 = new ui::TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  ui::TMenuItem* root = MainMenu1->Items();
  Cadastros1 = MakeItem(this, root, "Cadastros1", "Cadastros");
  Prefeitura1 = MakeItem(this, Cadastros1, "Prefeitura1", "Prefeitura");
  Prefeitura2 = MakeItem(this, Cadastros1, "Prefeitura2", "Unidades");
  N1 = MakeItem(this, Cadastros1, "N1", "-");
  TipoDeUnidade1 = MakeItem(this, Cadastros1, "TipoDeUnidade1", "Tipo de Unidade");
  ipodeSolicitao1 = MakeItem(this, Cadastros1, "ipodeSolicitao1", "Tipo de Solicitação");
  SituaodeSolicitao1 = MakeItem(this, Cadastros1, "SituaodeSolicitao1", "Situação de Solicitação");
  Solicitaes1 = MakeItem(this, root, "Solicitaes1", "Solicitações");
  GerenciamentodeSolicitaes1 =
      MakeItem(this, Solicitaes1, "GerenciamentodeSolicitaes1", "Gerenciamento de Solicitações");
  RelatriodasSolicitaes1 =
      MakeItem(this, Solicitaes1, "RelatriodasSolicitaes1", "Relatório das Solicitações");
  Usurios1 = MakeItem(this, root, "Usurios1", "Usuários");
  CadastrodeUsurios1 = MakeItem(this, Usurios1, "CadastrodeUsurios1", "Cadastro de Usuários");
  iposdeUsurio1 = MakeItem(this, Usurios1, "iposdeUsurio1", "Tipos de Usuário");
  RegistrodeAcessos1 = MakeItem(this, Usurios1, "RegistrodeAcessos1", "Registro de Acessos");
  Sair1 = MakeItem(this, root, "Sair1", "Sair");
  SetMenu(MainMenu1);

  // Menu items and the buttons that share their actions.
  auto on = [this](void (TfMenu::*AHandler)(core::TComponent*)) {
    return [this, AHandler](core::TComponent* Sender) { (this->*AHandler)(Sender); };
  };
  // The button calls the menu item's Click, so it runs the item's handler, including its
  // permission check, rather than a copy of it.
  auto same = [](ui::TMenuItem* AItem) { return [AItem](core::TComponent*) { AItem->Click(); }; };
  Prefeitura1->OnClick = on(&TfMenu::Prefeitura1Click);
  Prefeitura2->OnClick = on(&TfMenu::Prefeitura2Click);
  TipoDeUnidade1->OnClick = on(&TfMenu::TipoDeUnidade1Click);
  ipodeSolicitao1->OnClick = on(&TfMenu::ipodeSolicitao1Click);
  SituaodeSolicitao1->OnClick = on(&TfMenu::SituaodeSolicitao1Click);
  GerenciamentodeSolicitaes1->OnClick = on(&TfMenu::GerenciamentodeSolicitaes1Click);
  CadastrodeUsurios1->OnClick = on(&TfMenu::CadastrodeUsurios1Click);
  iposdeUsurio1->OnClick = on(&TfMenu::iposdeUsurio1Click);
  RegistrodeAcessos1->OnClick = on(&TfMenu::RegistrodeAcessos1Click);
  Sair1->OnClick = on(&TfMenu::Sair1Click);

  btnRecolher->OnClick = on(&TfMenu::btnRecolherClick);
  btnMenuCategoria1->OnClick = on(&TfMenu::btnMenuCategoria1Click);
  SpeedButton4->OnClick = same(GerenciamentodeSolicitaes1);
  SpeedButton2->OnClick = on(&TfMenu::SpeedButton2Click);
  SpeedButton1->OnClick = same(CadastrodeUsurios1);
  SpeedButton3->OnClick = same(iposdeUsurio1);
  SpeedButton12->OnClick = on(&TfMenu::SpeedButton12Click);
  SpeedButton5->OnClick = on(&TfMenu::SpeedButton5Click);
  SpeedButton6->OnClick = same(Prefeitura1);
  SpeedButton7->OnClick = same(Prefeitura2);
  SpeedButton8->OnClick = same(TipoDeUnidade1);
  SpeedButton9->OnClick = same(ipodeSolicitao1);
  SpeedButton10->OnClick = same(SituaodeSolicitao1);
  // Closing through Sair1 means the tabs' forms are asked before the program ends.
  btnFechar->OnClick = same(Sair1);
  btnUser->OnClick = on(&TfMenu::btnUserClick);

  // Both resizes lead to AjustarNomePrefeitura. Its SetWidth on DBText1 fires OnResize again,
  // which the FAjustandoNome guard stops.
  DBText1->OnResize = [this](core::TComponent*) { AjustarNomePrefeitura(); };
  Panel1->OnResize = [this](core::TComponent*) { AjustarNomePrefeitura(); };

  // Permissions are read from the account that is current when the menu is constructed.
  AplicarPermissoes();
  EnableAlign();
  // Runs after EnableAlign, so the bar's client width and the buttons' widths it reads are the
  // aligned ones.
  AjustarNomePrefeitura();
  // FormCreate, which creates FTDI, runs through this event rather than in the constructor.
  OnCreate = [this](core::TComponent* Sender) { FormCreate(Sender); };
  OnCloseQuery = [this](core::TComponent* Sender, bool& CanClose) {
    FormCloseQuery(Sender, CanClose);
  };
}

TfMenu::~TfMenu() {
  // The host goes with the menu (its tabs close first).
  if (FTDI && FTDI->Owner() == this) {
    tabhost::TTDI* host = FTDI;
    FTDI = nullptr;
    host->Free();
  }
}

void TfMenu::FormCreate(core::TComponent*) {
  // The menu is the host's owner, which is what the destructor checks.
  FTDI = new tabhost::TTDI(this, nullptr);
  FTDI->SetMostrarMenuPopup(false);
}

void TfMenu::AjustarNomePrefeitura() {
  if (FAjustandoNome) return;
  FAjustandoNome = true;
  // Worked example: a 200-pixel name gives 208, raised to 328; a 900-pixel name gives 908, cut to
  // livre. With a 928 client width, livre is 928 − 40 − 4 − 40 = 844.
  int texto = ui::MeasureText(DBText1->Caption(), DBText1->Font()).cx + kNomeMargem;
  int livre = Panel1->ClientWidth() - btnFechar->Width() - Panel2->Width() - btnUser->Width();
  // The outer max keeps the width at 0 when the buttons take more than the bar.
  DBText1->SetWidth(std::max(0, std::min(std::max(texto, kNomeLargura), livre)));
  FAjustandoNome = false;
}

void TfMenu::btnRecolherClick(core::TComponent*) {
  FMenuRecolhido = !FMenuRecolhido;
  pnlMenu->SetWidth(FMenuRecolhido ? kMenuLarguraRecolhido : kMenuLargura);
  // Folded, the caption is emptied, so only the picture shows in the 36 pixels.
  btnRecolher->SetCaption(FMenuRecolhido ? "" : kRecolher.Legenda);
  AtualizarEstadoWeb();
}

void TfMenu::AlternarGrupo(ui::TPanel* AGrupo) {
  // Finds the group by its panel. A panel not in the table changes nothing, but the state is still
  // pushed.
  for (size_t i = 0; i < std::size(kGrupos); ++i) {
    if (this->*kGrupos[i].Painel != AGrupo) continue;
    FGruposRecolhidos[i] = !FGruposRecolhidos[i];
    // Folding sets the height to one button's height, which shows the header; expanding restores
    // the table height, such as 200 for pnlCadastros.
    AGrupo->SetHeight(FGruposRecolhidos[i] ? kBotaoAltura : kGrupos[i].AlturaExpandida);
  }
  AtualizarEstadoWeb();
}

void TfMenu::btnMenuCategoria1Click(core::TComponent*) {
  AlternarGrupo(pnlSolicitacoes);
}
void TfMenu::SpeedButton2Click(core::TComponent*) {
  AlternarGrupo(pnlUsuarios);
}
void TfMenu::SpeedButton5Click(core::TComponent*) {
  AlternarGrupo(pnlCadastros);
}

void TfMenu::AplicarPermissoes() {
  const TContaAtual& conta = ContaAtual();
  // Each pair is a set of controls and the permission that enables them. btnUser needs
  // Solicitacoes or Cadastros; SpeedButton12 needs only a logged-in account. The group headers and
  // btnRecolher are not listed, so they stay enabled.
  const std::pair<std::vector<ui::TControl*>, bool> botoes[] = {
      {{SpeedButton6, SpeedButton7, SpeedButton8, SpeedButton9, SpeedButton10},
       conta.Pode(TPermissao::Cadastros)},
      {{SpeedButton4}, conta.Pode(TPermissao::Solicitacoes)},
      {{SpeedButton1, SpeedButton3}, conta.Pode(TPermissao::Contas)},
      {{SpeedButton12}, conta.Logada()},
      {{btnUser}, conta.Pode(TPermissao::Solicitacoes) || conta.Pode(TPermissao::Cadastros)}};
  for (const auto& [controles, habilitado] : botoes)
    for (ui::TControl* c : controles) c->SetEnabled(habilitado);
  // The top-level menus Cadastros1, Solicitaes1 and Usurios1 are not listed, so they stay enabled
  // even when all of their entries are disabled.
  const std::pair<std::vector<ui::TMenuItem*>, bool> itens[] = {
      {{Prefeitura1, Prefeitura2, TipoDeUnidade1, ipodeSolicitao1, SituaodeSolicitao1},
       conta.Pode(TPermissao::Cadastros)},
      {{GerenciamentodeSolicitaes1}, conta.Pode(TPermissao::Solicitacoes)},
      {{RelatriodasSolicitaes1}, conta.Pode(TPermissao::Relatorios)},
      {{CadastrodeUsurios1, iposdeUsurio1, RegistrodeAcessos1}, conta.Pode(TPermissao::Contas)}};
  for (const auto& [entradas, habilitado] : itens)
    for (ui::TMenuItem* i : entradas) i->SetEnabled(habilitado);
}

void TfMenu::Prefeitura1Click(core::TComponent*) {
  // The permission is checked before MostrarFormulario, so the check also applies when the item is
  // reached through a side button's Click.
  ExigirPermissao(*this, TPermissao::Cadastros);
  FTDI->MostrarFormulario<TfCadPrefeitura>(false);
}
void TfMenu::Prefeitura2Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Cadastros);
  FTDI->MostrarFormulario<TfCadUnidades>(false);
}
void TfMenu::TipoDeUnidade1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Cadastros);
  FTDI->MostrarFormulario<TfCadTipoUnidade>(false);
}
void TfMenu::ipodeSolicitao1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Cadastros);
  FTDI->MostrarFormulario<TfCadTipoSolicitacao>(false);
}
void TfMenu::SituaodeSolicitao1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Cadastros);
  FTDI->MostrarFormulario<TfCadSituacao>(false);
}
void TfMenu::GerenciamentodeSolicitaes1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  FTDI->MostrarFormulario<TfLisSolicitacoes>(false);
}
void TfMenu::CadastrodeUsurios1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Contas);
  FTDI->MostrarFormulario<TfCadUsuarios>(false);
}
void TfMenu::iposdeUsurio1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Contas);
  FTDI->MostrarFormulario<TfCadTipoUsuario>(false);
}
void TfMenu::RegistrodeAcessos1Click(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Contas);
  FTDI->MostrarFormulario<TfLogAcessos>(false);
}
void TfMenu::SpeedButton12Click(core::TComponent*) {
  // Every account may change its own password.
  if (!ContaAtual().Logada()) core::Abort();
  FTDI->MostrarFormulario<TfConfiguracoes>(false);
}

void TfMenu::btnUserClick(core::TComponent*) {
  ExigirCadastroPessoas(*this);
  FTDI->MostrarFormulario<TfCadPessoas>(false);
}

void TfMenu::Sair1Click(core::TComponent*) {
  // A form that refuses to close stops the exit before the account's exit is recorded.
  if (!AbasPodemFechar()) return;
  // Records the exit with kAcessoSaida before the application ends.
  DM->EncerrarConta(kAcessoSaida);
  EndApplication();
}

void TfMenu::FormCloseQuery(core::TComponent*, bool& CanClose) {
  CanClose = AbasPodemFechar();
}

bool TfMenu::AbasPodemFechar() {
  // With no host there is nothing to ask. A page whose Formulario is null is skipped.
  if (!FTDI) return true;
  for (int i = 0; i < FTDI->PageControl()->PageCount(); ++i)
    if (ui::TCustomForm* form = FTDI->Formulario(i); form && !form->CloseQuery()) return false;
  return true;
}

namespace {

std::string Dica(ui::TControl* AControl) {
  // An empty hint adds no attribute. Otherwise the escaped hint is given twice, as title and as
  // aria-label.
  return AControl->Hint().empty()
             ? ""
             : "title=\"" + orvane::HTMLEscape(AControl->Hint()) + "\" aria-label=\"" +
                   orvane::HTMLEscape(AControl->Hint()) + "\"";
}

// The tab's caption without the blanks the desktop leaves for its close button.
std::string TituloAba(const std::string& ACaption) {
  size_t end = ACaption.find_last_not_of(' ');
  // Example: "Unidades   " gives "Unidades"; a caption of blanks only, or an empty one, gives "".
  return end == std::string::npos ? "" : ACaption.substr(0, end + 1);
}

}  // namespace

void TfMenu::ExportVexlo() {
  // The base export runs first; the template settings below then replace its choices.
  vexlo::TVexloForm::ExportVexlo();
  SetTitle("Corvessa");
  // An empty master template leaves the page as pages\menu.html alone.
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("pages\\menu.html");
  vexlo::TVexloItems& items = Vexlo()->Items();

  // The top bar: the city hall's name, the person and close buttons.
  // The city hall's name heads the page; each form's title heads its tab.
  auto topo =
      items.Add().HTMLDIV("tamblo-topo d-flex align-items-center px-2", "", "role=\"banner\"", "");
  topo->Items().Add().VCLObj(DBText1, "tamblo-prefeitura fs-5 fw-bold text-truncate me-auto",
                             std::string("role=\"heading\" aria-level=\"1\""));
  topo->Items()
      .Add()
      .VCLObj(btnUser, "btn-light tamblo-botao-topo ms-auto", Dica(btnUser), "")
      ->SetPicture(kFiguraUser.URL());
  topo->Items()
      .Add()
      .VCLObj(btnFechar, "btn-light tamblo-botao-topo", Dica(btnFechar), "")
      ->SetPicture(kFiguraFechar.URL());

  auto corpo = items.Add().HTMLDIV("tamblo-corpo", "", "", "");
  // The side menu, its groups and "Configurações". The buttons show their
  // picture before the caption, which is hidden while the menu is folded.
  auto menu = corpo->Items().Add().HTMLDIV(
      "tamblo-menu", "", "id=\"PNLMENU\" role=\"navigation\" aria-label=\"Menu lateral\"", "");
  // Reads the button through its table field, so the constructor must have run before the page is
  // exported.
  auto botao = [this](vexlo::TVexloItems& AItems, const TBotaoMenu& ABotao, const char* ACSS) {
    auto item = AItems.Add().VCLObj(this->*ABotao.Campo, ACSS);
    item->SetPicture(ABotao.Figura.URL());
    item->SetCaptionCSS("tamblo-rotulo");
  };
  botao(menu->Items(), kRecolher, "tamblo-item fw-bold");
  for (const TGrupoMenu& grupo : kGrupos) {
    auto div =
        menu->Items().Add().HTMLDIV("tamblo-grupo", "", "id=\"" + IdGrupoWeb(grupo) + "\"", "");
    for (size_t i = 0; i < grupo.Botoes.size(); ++i)
      botao(div->Items(), grupo.Botoes[i], i == 0 ? "tamblo-item tamblo-cabecalho" : "tamblo-item");
  }
  botao(menu->Items(), kConfiguracoes, "tamblo-item");

  // The work area: the host's tabs, each with its form (SincronizarAbasWeb).
  auto conteudo = corpo->Items().Add().HTMLDIV("tamblo-conteudo", "",
                                               "id=\"TAMBLO_CONTEUDO\" role=\"main\"", "");
  // Kept for SincronizarAbasWeb, which refills its tabs, and for EstadoWeb, which sends its item
  // id.
  FAbasWeb = conteudo->Items().Add().Tabs("tamblo-abas", "", "");

  OnTagHTML() = [this](const std::string& TagString, std::string& ReplaceTag) {
    DoTagWeb(TagString, ReplaceTag);
  };
  // The page follows the tabs (the side menu's toggles push its state).
  if (FTDI) FTDI->PageControl()->OnChange = [this](core::TComponent*) { AbasMudaram(); };
}

void TfMenu::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
}

void TfMenu::RenderVexlo(orvane::TOrvaneControl* AOrvaneControl, std::string& HTMLControl) {
  vexlo::TVexloForm::RenderVexlo(AOrvaneControl, HTMLControl);
}

std::string TfMenu::EstadoWeb() const {
  nlohmann::json grupos = nlohmann::json::object();
  for (size_t i = 0; i < std::size(kGrupos); ++i)
    grupos[IdGrupoWeb(kGrupos[i])] = static_cast<bool>(FGruposRecolhidos[i]);
  int abas = FTDI ? FTDI->PageControl()->PageCount() : 0;
  // Example: two tabs with the second active give "total": 2, "ativa": 1. Without a host, "total"
  // is 0 and "ativa" is −1.
  int ativa = FTDI ? FTDI->PageControl()->ActivePageIndex() : -1;
  const nlohmann::json estado = {{"recolhido", FMenuRecolhido},
                                 {"grupos", grupos},
                                 {"abas", FAbasWeb ? FAbasWeb->GetItemID() : ""},
                                 {"total", abas},
                                 {"ativa", ativa}};
  // Compact, with non-ASCII escaped. Invalid UTF-8 is replaced rather than throwing.
  return estado.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void TfMenu::AtualizarEstadoWeb() {
  // Outside a web session there is no session, and nothing is sent.
  orvane::IOrvaneSession* session = Vexlo() ? Vexlo()->OrvaneSession() : nullptr;
  if (session)
    session->ExecJS("if (window.TambloAplicarEstado) TambloAplicarEstado(" + EstadoWeb() + ");");
}

void TfMenu::DoTagWeb(const std::string& TagString, std::string& ReplaceTag) {
  if (TagString == "EstadoMenu") {
    ReplaceTag = EstadoWeb();
  } else if (TagString == "MenuPrincipal") {
    ReplaceTag = vexlo::MainMenuHTML(*Vexlo(), *MainMenu1);
  } else if (TagString == "EscolherAba" || TagString == "FecharAba") {
    orvane::TOrvaneForm* web = OrvaneForm();
    const std::string uuid = web ? web->GetFormUUID() : "";
    const bool escolher = TagString == "EscolherAba";
    // The form's UUID in the name gives each form its own callback. The same name is registered
    // again each time the tag is rendered.
    const std::string name = (escolher ? "CallBackEscolherAba" : "CallBackFecharAba") + uuid;
    Vexlo()->RegisterCallBack(name, [this, escolher](const orvane::TStringList& AParameters) {
      const std::string text = orvane::ValueOf(AParameters, "aba");
      int index = -1;
      // "aba" must be a whole decimal number: "" or "2x" is dropped, and the callback returns an
      // empty string.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
      if (ec != std::errc() || end != text.data() + text.size()) return std::string();
      if (escolher)
        AbaEscolhidaWeb(index);
      else
        AbaFechadaWeb(index);
      return std::string();
    });
    // The page's script supplies aba, sent as "aba=<n>".
    ReplaceTag = Vexlo()->CallBackJSFor(name, uuid, "\"aba=\" + aba", true);
  }
}

void TfMenu::AbaEscolhidaWeb(int AIndex) {
  if (!FTDI) return;
  tabhost::TPageControl* pc = FTDI->PageControl();
  if (AIndex < 0 || AIndex >= pc->PageCount()) return;
  // Recorded before selecting, so the sync that the tab change triggers finds the active tab
  // already known and sends no state.
  FAbaAtivaWeb = AIndex;
  // The selection goes through the page's TabIndex, not through AIndex itself.
  if (pc->ActivePageIndex() != AIndex) pc->SelectTabByUser(pc->Pages(AIndex)->TabIndex());
}

void TfMenu::AbaFechadaWeb(int AIndex) {
  if (!FTDI) return;
  tabhost::TPageControl* pc = FTDI->PageControl();
  if (AIndex < 0 || AIndex >= pc->PageCount()) return;
  // As on the desktop: the click on a tab's close button chooses the tab,
  // then the host closes the active tab.
  if (pc->ActivePageIndex() != AIndex) pc->SelectTabByUser(pc->Pages(AIndex)->TabIndex());
  // Closes only when the selection took effect, and only if the host set an OnCloseClick.
  if (pc->ActivePageIndex() == AIndex && pc->OnCloseClick) pc->OnCloseClick(pc->ActivePage());
}

void TfMenu::AbasMudaram() {
  orvane::IOrvaneSession* session = Vexlo() ? Vexlo()->OrvaneSession() : nullptr;
  // Many OnChange events within one handler queue a single sync; SincronizarAbasWeb clears the
  // flag.
  if (!session || FSincronizacaoPendente) return;
  FSincronizacaoPendente = true;
  // After the handler that opened or closed the form: a work item of its
  // own, which finds the menu again through the session's registry.
  session->ExecThread(false, [session] {
    auto registry = std::dynamic_pointer_cast<vexlo::TVexloInstance>(session->GetVexloInstance());
    if (TfMenu* menu = registry ? registry->GetInstance<TfMenu>() : nullptr)
      menu->SincronizarAbasWeb();
  });
}

void TfMenu::SincronizarAbasWeb() {
  // Cleared first, so a tab change during this sync queues a new one.
  FSincronizacaoPendente = false;
  orvane::IOrvaneSession* session = Vexlo() ? Vexlo()->OrvaneSession() : nullptr;
  if (!session || !FTDI || !FAbasWeb) return;
  tabhost::TPageControl* pc = FTDI->PageControl();
  std::vector<ui::TCustomForm*> forms;
  for (int i = 0; i < pc->PageCount(); ++i) forms.push_back(FTDI->Formulario(i));
  const int ativa = pc->ActivePageIndex();
  // The forms are compared by pointer. Example: [A,B] active 1 after [A,B] active 0 only pushes
  // state, while [A,B,C] rebuilds the tabs and reloads.
  if (forms == FFormsWeb) {
    if (ativa != FAbaAtivaWeb) {
      FAbaAtivaWeb = ativa;
      AtualizarEstadoWeb();
    }
    return;
  }
  FFormsWeb = forms;
  FAbaAtivaWeb = ativa;
  FAbasWeb->ClearTabs();
  auto* web = dynamic_cast<vexlo::TVexloOrvaneForm*>(Vexlo()->GetFrameworkForm());
  for (int i = 0; i < pc->PageCount(); ++i) {
    auto tab = FAbasWeb->AddTab(TituloAba(pc->Pages(i)->Caption()));
    auto* form = dynamic_cast<vexlo::TVexloForm*>(forms[static_cast<size_t>(i)]);
    // A form without Vexlo gets a tab with its title but no content.
    if (!form || !form->Vexlo()) continue;
    tab->Items().Add().Nested(form->Name());
    if (web) web->AddNested(form);
  }
  // The tab set changed, so the whole page is reloaded rather than patched.
  orvane::TOrvaneServerHTML::ReloadPage(*session);
}

}  // namespace app
