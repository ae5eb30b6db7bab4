#include "app/uProgram.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/uDM.h"
#include "platform/core/Log.h"
#include "platform/db/DB.h"

namespace app {

namespace {

bool IsPending(const db::TDataSet& ADataSet) {
  return ADataSet.State() == db::TDataSetState::dsEdit ||
         ADataSet.State() == db::TDataSetState::dsInsert;
}

// The datasets of the tree with a record being edited or inserted.
void FindPendingEdits(core::TComponent* AOwner, std::vector<db::TDataSet*>& AFound) {
  if (!AOwner) return;
  if (auto* ds = dynamic_cast<db::TDataSet*>(AOwner); ds && IsPending(*ds)) AFound.push_back(ds);
  for (int i = 0; i < AOwner->ComponentCount(); ++i)
    FindPendingEdits(AOwner->Components(i), AFound);
}

// The forms (the nearest form owning each control) whose data-aware
// controls show ADataSet: the forms a person was typing the record into.
void FormsShowing(core::TComponent* AOwner, ui::TCustomForm* AForm, const db::TDataSet& ADataSet,
                  std::vector<ui::TCustomForm*>& AForms) {
  if (!AOwner) return;
  if (auto* form = dynamic_cast<ui::TCustomForm*>(AOwner)) AForm = form;
  if (const core::TPropInfo* p = AOwner->ClassType().FindProperty("DataSource");
      p && p->Kind == core::TPropKind::Component && AForm) {
    core::TPropValue v = p->Get(*AOwner);
    auto* const* c = std::get_if<core::TComponent*>(&v);
    auto* source = c ? dynamic_cast<db::TDataSource*>(*c) : nullptr;
    if (source && source->DataSet() == &ADataSet &&
        std::find(AForms.begin(), AForms.end(), AForm) == AForms.end())
      AForms.push_back(AForm);
  }
  for (int i = 0; i < AOwner->ComponentCount(); ++i)
    FormsShowing(AOwner->Components(i), AForm, ADataSet, AForms);
}

std::string SignalName(int ASignal) {
  switch (ASignal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "sinal " + std::to_string(ASignal);
  }
}

// One line for a record a stop request drops: the form, the record, the
// fields, and no value (what was typed stays out of the log).
void ReportDroppedEdit(db::TDataSet& ADataSet, const std::vector<core::TComponent*>& ARoots,
                       int ASignal) {
  std::vector<db::TField*> fields = ADataSet.PendingFields();
  if (fields.empty()) return;  // nothing changed: nothing is lost
  std::vector<ui::TCustomForm*> forms;
  for (core::TComponent* root : ARoots) FormsShowing(root, nullptr, ADataSet, forms);
  std::string where;
  for (ui::TCustomForm* f : forms)
    where += (where.empty() ? "" : ", ") + ("\"" + f->Caption() + "\" (" + f->Name() + ")");
  std::string record;
  if (ADataSet.State() == db::TDataSetState::dsInsert) {
    record = "registro novo (ainda não gravado)";
  } else {
    for (int i = 0; i < ADataSet.FieldCount(); ++i) {
      const db::TField& key = ADataSet.Fields(i);
      if (!(key.ProviderFlags & db::pfInKey)) continue;
      record += (record.empty() ? "registro " : ", ") + key.FieldName() + " = " +
                ADataSet.StoredRowText(ADataSet.RecNo(), key);
    }
    if (record.empty()) record = "registro nº " + std::to_string(ADataSet.RecNo());
  }
  std::string changed;
  for (const db::TField* f : fields) changed += (changed.empty() ? "" : ", ") + f->FieldName();
  core::LogWarning(
      "tamblo", SignalName(ASignal) + ": alteração não salva descartada ao encerrar; " +
                    (forms.empty() ? std::string("nenhum formulário aberto")
                                   : (forms.size() == 1 ? "formulário " : "formulários ") + where) +
                    "; " + record + " de " + ADataSet.Name() + "; campos alterados: " + changed);
}

}  // namespace

int ProgramStart() {
  ui::Application->SetTitle("Tamblo");
  try {
    ui::Application->CreateForm(DM.Desktop());
  } catch (...) {
    ui::Application->HandleException(std::current_exception());
    return 1;
  }
  // The application has no main form, so the loop returns at once: the
  // whole interactive life ran inside the data module's creation handler.
  ui::Application->Run();
  return 0;
}

void EndProgramOnSignal(int ASignal) {
  // The forms' and the data module's datasets; the data module may belong
  // to the application or stand on its own.
  std::vector<core::TComponent*> roots{ui::Application};
  if (TDM* module = DM.Desktop(); module && module->Owner() != ui::Application)
    roots.push_back(module);
  std::vector<db::TDataSet*> pending;
  for (core::TComponent* root : roots) FindPendingEdits(root, pending);
  for (db::TDataSet* ds : pending) {
    try {
      ReportDroppedEdit(*ds, roots, ASignal);
    } catch (...) {
      // The error's text may quote a typed value: the line says only where.
      core::LogWarning("tamblo",
                       SignalName(ASignal) + ": alteração não salva descartada em " + ds->Name());
    }
    try {
      if (IsPending(*ds)) ds->Cancel();
    } catch (...) {
      // The program ends anyway; the record is not posted.
    }
  }
  ui::Application->Terminate();
}

}  // namespace app
