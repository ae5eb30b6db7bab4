// Conversions between the model's values and Qt's: text, colours, fonts,
// rectangles, alignments, pictures, keys and shortcuts.
#pragma once

#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"

namespace ui::qt {

QString Q(const std::string& s);
std::string S(const QString& q);

QColor ToQColor(TColor c);
bool IsSystemColor(TColor c);

// The family a font name shows in: the named one when it is installed,
// otherwise the backend's fallback.
QString FontFamily(const std::string& AName);
QFont ToQFont(const TFont& f);

QRect ToQRect(const TRect& r);

// A caption's horizontal place (labels and panels centre what is neither
// left nor right justified).
Qt::Alignment HorizontalAlignment(TAlignment AAlignment);

// The picture's bytes as a pixmap (a null one for an empty picture).
QPixmap PixmapOf(const TPicture& APicture);

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton);
// The model's virtual key of a Qt key (0 for a key the model has none for).
uint16_t VKOf(int AQtKey);
QKeySequence KeySequenceOf(TShortCut s);

}  // namespace ui::qt
