// The data-aware web memo: a text area showing a field of the data source's
// current record; what the visitor typed reaches the field before an event
// runs, and a field changed on the server side is pushed on the next
// observer pass.
#pragma once

#include <string>

#include "orvane/controls/Orvane.DBControl.h"
#include "orvane/controls/Orvane.TextControl.h"
#include "platform/db/DB.h"

namespace orvane {

class IOrvaneDBMemo {
 public:
  virtual ~IOrvaneDBMemo() = default;
  virtual void SetDataSource(db::TDataSource* AValue) = 0;
  virtual db::TDataSource* GetDataSource() const = 0;
  virtual void SetDataField(const std::string& AValue) = 0;
  virtual std::string GetDataField() const = 0;
  virtual void SetText(const std::string& AValue) = 0;
  virtual std::string GetText() = 0;
};

class TOrvaneDBMemo : public TOrvaneTextControl<TOrvaneDBControl>, public IOrvaneDBMemo {
  CORE_DECLARE_CLASS()
 public:
  using TOrvaneDBMemoDataLink = TOrvaneDBDataLink;

  explicit TOrvaneDBMemo(core::TComponent* AOwner) : TOrvaneTextControl(AOwner) {}

  void SetDataSource(db::TDataSource* AValue) override { TOrvaneDBControl::SetDataSource(AValue); }
  db::TDataSource* GetDataSource() const override { return TOrvaneDBControl::GetDataSource(); }
  void SetDataField(const std::string& AValue) override { TOrvaneDBControl::SetDataField(AValue); }
  std::string GetDataField() const override { return TOrvaneDBControl::GetDataField(); }
  // The field's text; empty without a field or data.
  std::string GetText() override;
  // Writes a changed text into the field, putting an idle dataset into
  // editing while the browser's states are applied.
  void SetText(const std::string& AValue) override;

  bool IsDBMemo() override { return true; }
  // A text area; a text field's with its size as maxlength.
  void ProcessHTML() override;

 protected:
  std::string ValueLabel() const override { return FieldLabel(); }
};

}  // namespace orvane
