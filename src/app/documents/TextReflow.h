// Plain text that was wrapped by hand (a Gutenberg book: lines of about 70
// characters, paragraphs apart by blank lines or starting indented) joined
// back into paragraphs, so that a small page wraps them itself instead of
// making every source line a full line and a stub. The rule
// (LooksHardWrapped):
// - at least kMinWrappedLines lines holding text;
// - their wrap width W (the 90th percentile of their lengths) is between
//   kMinWrapWidth and kMaxWrapWidth characters: soft-wrapped paragraphs are
//   far longer;
// - at least half of them are full (at least 3/4 of W long);
// - paragraphs are told apart: at least two blank lines between text, or
//   two indented lines after full ones.
// A run of lines between blank lines is joined only where it reads as
// prose: lines wrapped at kMinWrapWidth or more, most of them but the last full, no list markers, no columns
// (runs of three spaces or tabs inside), not indented as a whole; so verse,
// lists, tables and code keep their lines. Inside a run, an indented line
// or one after a short line starts a new paragraph.
#pragma once

#include <QString>

namespace app {

inline constexpr int kMinWrappedLines = 12;
inline constexpr int kMinWrapWidth = 40, kMaxWrapWidth = 100;

// auto: join where the text looks hard-wrapped; on: join every prose run,
// whatever the text looks like; off: the lines as they are.
enum class Reflow { Auto, On, Off };

bool LooksHardWrapped(const QString& text);

// The text with its prose runs joined (lines as "\n", paragraphs one line
// each, blank lines kept).
QString Reflowed(const QString& text, Reflow reflow);

}  // namespace app
