// Conversions between the model's values and Qt's.
#include "platform/ui/qt/QtConvert.h"

#include <QFontDatabase>
#include <map>

#include "platform/ui/qt/QtBackend.h"

namespace ui::qt {

// Both directions pass an explicit byte length, so the text is treated as UTF-8 and embedded null
// characters survive the round trip.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string S(const QString& q) {
  QByteArray b = q.toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The colour goes through ColorToRGB before its red, green and blue parts are taken. No alpha is
// given, so the Qt colour is opaque.
QColor ToQColor(TColor c) {
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// True only when every bit of clSystemColor is set in the value, not just some of them.
bool IsSystemColor(TColor c) {
  return (c & clSystemColor) == clSystemColor;
}

QString FontFamily(const std::string& AName) {
  // Results are kept per exact name for the life of the process. The installed-families check
  // ignores case, but "Arial" and "arial" are separate cache entries, and a font installed later
  // is not seen for a name already cached.
  static std::map<std::string, QString> cache;
  auto it = cache.find(AName);
  if (it != cache.end()) return it->second;
  QString family = Q(AName);
  if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
    family = TQtBackend::FallbackFontFamily();
  cache[AName] = family;
  return family;
}

QFont ToQFont(const TFont& f) {
  QFont q(FontFamily(f.Name()));
  // A size of zero or less falls back to 9 points, the size the backend gives the application's
  // default font.
  q.setPointSize(f.Size() > 0 ? f.Size() : 9);
  q.setBold(f.Style() & fsBold);
  q.setItalic(f.Style() & fsItalic);
  q.setUnderline(f.Style() & fsUnderline);
  q.setStrikeOut(f.Style() & fsStrikeOut);
  return q;
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

Qt::Alignment HorizontalAlignment(TAlignment AAlignment) {
  return AAlignment == taLeftJustify    ? Qt::AlignLeft
         : AAlignment == taRightJustify ? Qt::AlignRight
                                        : Qt::AlignHCenter;
}

QPixmap PixmapOf(const TPicture& APicture) {
  QPixmap pm;
  if (!APicture.Empty())
    pm.loadFromData(reinterpret_cast<const uchar*>(APicture.Data().data()),
                    static_cast<uint>(APicture.Data().size()));
  return pm;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {

struct TKeyMap {
  int Qt;
  uint16_t VK;
};
const TKeyMap kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
};

int QtKeyOf(uint16_t AVK) {
  // Backtab and Enter are skipped so that VK_TAB and VK_RETURN land on Key_Tab and Key_Return.
  // Function keys map by their offset from F1, and digits and capital letters have the same codes
  // in both sets.
  for (const auto& k : kKeys)
    if (k.VK == AVK && k.Qt != Qt::Key_Backtab && k.Qt != Qt::Key_Enter) return k.Qt;
  if (AVK >= VK_F1 && AVK <= VK_F12) return Qt::Key_F1 + (AVK - VK_F1);
  if ((AVK >= '0' && AVK <= '9') || (AVK >= 'A' && AVK <= 'Z')) return AVK;
  return 0;
}

}  // namespace

uint16_t VKOf(int AQtKey) {
  // The first matching table entry wins, so Backtab gives VK_TAB and Enter gives VK_RETURN. For
  // example, Key_F5 gives VK_F1 + 4.
  for (const auto& k : kKeys)
    if (k.Qt == AQtKey) return k.VK;
  if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F12)
    return static_cast<uint16_t>(VK_F1 + (AQtKey - Qt::Key_F1));
  if ((AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9) || (AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z))
    return static_cast<uint16_t>(AQtKey);
  return 0;
}

QKeySequence KeySequenceOf(TShortCut s) {
  // Only the low byte holds the key, so 'S' with scCtrl gives Ctrl+S. A key that QtKeyOf cannot
  // map yields an empty sequence, whatever the modifiers.
  int key = QtKeyOf(static_cast<uint16_t>(s & 0xFF));
  if (!key) return QKeySequence();
  int mods = 0;
  if (s & scShift) mods |= Qt::SHIFT;
  if (s & scCtrl) mods |= Qt::CTRL;
  if (s & scAlt) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

}  // namespace ui::qt
