#pragma once

namespace lintbrook {

// The platform's standard colours, named by the records that carry one (a rating, a threat
// level). Core stays free of GUI types; src/ui turns a name into a QColor.
enum class NamedColor { green, yellow, orange, red, blue, purple, accent, secondary };

} // namespace lintbrook
