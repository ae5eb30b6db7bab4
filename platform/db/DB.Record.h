// The stored row: a compact, immutable encoding of a dataset's field values.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/db/DB.Value.h"

namespace db {

// A compact, immutable stored row: null flags, offsets and the encoded values.
class TRecord {
 public:
  TRecord() = default;
  static TRecord Encode(const std::vector<TValue>& AValues);
  int FieldCount() const;
  bool IsNull(int AIndex) const;
  // The raw bytes of a value (UTF-8 text, blob bytes, or the 8 bytes of a number).
  std::string_view Raw(int AIndex) const;
  TValue Get(int AIndex, TFieldType AType) const;
  std::vector<TValue> Decode(const std::vector<TFieldType>& ATypes) const;

 private:
  std::unique_ptr<uint8_t[]> FData;
};

}  // namespace db
