// The stored row's encoding.
#include "platform/db/DB.Record.h"

#include <cstring>

namespace db {

// TRecord: [uint32 n][null bits][pad to 4][uint32 offsets n+1][data]

namespace {
// Bytes before the data: the count, one null bit per field, padding so the offset table starts on
// a multiple of 4, and n+1 offsets. For n = 3 this is 4 + 1 + 3 + 16 = 24.
size_t HeaderSize(uint32_t n) {
  size_t bits = (n + 7) / 8;
  size_t pad = (4 - (4 + bits) % 4) % 4;
  return 4 + bits + pad + 4 * (n + 1);
}
}  // namespace

// A first pass sizes the data so the row needs one allocation. Nulls take no data bytes, bools
// take one, numbers eight, and text and bytes their length. The header is zeroed so every null bit
// starts clear.
TRecord TRecord::Encode(const std::vector<TValue>& AValues) {
  uint32_t n = static_cast<uint32_t>(AValues.size());
  size_t dataSize = 0;
  for (const TValue& v : AValues) {
    if (auto s = std::get_if<std::string>(&v))
      dataSize += s->size();
    else if (auto b = std::get_if<TBytes>(&v))
      dataSize += b->size();
    else if (std::holds_alternative<bool>(v))
      dataSize += 1;
    else if (!IsNullValue(v))
      dataSize += 8;
  }
  size_t header = HeaderSize(n);
  TRecord r;
  r.FData.reset(new uint8_t[header + dataSize]);
  uint8_t* p = r.FData.get();
  std::memset(p, 0, header);
  std::memcpy(p, &n, 4);
  uint8_t* bits = p + 4;
  uint8_t* offsets = p + header - 4 * (n + 1);
  uint32_t off = 0;
  uint8_t* data = p + header;
  for (uint32_t i = 0; i < n; ++i) {
    // Each field's offset is written before its value. A null therefore starts and ends where its
    // successor starts and reads back as an empty span, and the extra offset at index n closes the
    // last field.
    std::memcpy(offsets + 4 * i, &off, 4);
    const TValue& v = AValues[i];
    if (IsNullValue(v)) {
      bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    } else if (auto s = std::get_if<std::string>(&v)) {
      std::memcpy(data + off, s->data(), s->size());
      off += static_cast<uint32_t>(s->size());
    } else if (auto b = std::get_if<TBytes>(&v)) {
      if (!b->empty()) std::memcpy(data + off, b->data(), b->size());
      off += static_cast<uint32_t>(b->size());
    } else if (auto x = std::get_if<bool>(&v)) {
      data[off++] = *x ? 1 : 0;
    } else if (auto x = std::get_if<int64_t>(&v)) {
      std::memcpy(data + off, x, 8);
      off += 8;
    } else if (auto x = std::get_if<double>(&v)) {
      std::memcpy(data + off, x, 8);
      off += 8;
    }
  }
  std::memcpy(offsets + 4 * n, &off, 4);
  return r;
}

int TRecord::FieldCount() const {
  if (!FData) return 0;
  uint32_t n;
  std::memcpy(&n, FData.get(), 4);
  return static_cast<int>(n);
}

bool TRecord::IsNull(int AIndex) const {
  // Out-of-range indexes, and a default-constructed record with no data, count as null.
  if (AIndex < 0 || AIndex >= FieldCount()) return true;
  return (FData[4 + AIndex / 8] >> (AIndex % 8)) & 1;
}

std::string_view TRecord::Raw(int AIndex) const {
  uint32_t n = static_cast<uint32_t>(FieldCount());
  if (AIndex < 0 || static_cast<uint32_t>(AIndex) >= n) return {};
  size_t header = HeaderSize(n);
  const uint8_t* offsets = FData.get() + header - 4 * (n + 1);
  uint32_t a, b;
  std::memcpy(&a, offsets + 4 * AIndex, 4);
  std::memcpy(&b, offsets + 4 * (AIndex + 1), 4);
  return std::string_view(reinterpret_cast<const char*>(FData.get() + header + a), b - a);
}

TValue TRecord::Get(int AIndex, TFieldType AType) const {
  if (IsNull(AIndex)) return {};
  std::string_view raw = Raw(AIndex);
  if (IsTextType(AType)) return std::string(raw);
  if (AType == TFieldType::ftBlob) return TBytes(raw.begin(), raw.end());
  if (AType == TFieldType::ftBoolean) return !raw.empty() && raw[0] != 0;
  // A number stored as anything other than 8 bytes reads back as null instead of being misread.
  if (raw.size() != 8) return {};
  if (IsIntegerType(AType)) {
    int64_t v;
    std::memcpy(&v, raw.data(), 8);
    return v;
  }
  // Every remaining type, including float, date, time and timestamp, reads back as a double.
  double v;
  std::memcpy(&v, raw.data(), 8);
  return v;
}

std::vector<TValue> TRecord::Decode(const std::vector<TFieldType>& ATypes) const {
  std::vector<TValue> out(ATypes.size());
  // Types are matched by position, and indexes past FieldCount decode as null.
  for (size_t i = 0; i < ATypes.size(); ++i) out[i] = Get(static_cast<int>(i), ATypes[i]);
  return out;
}

}  // namespace db
