/*
 * Makes the fonts, buttons, labels and small painted widgets that give the program one look.
 * Colours reach a widget in two ways. Style sheets, icons and palette entries are fixed once set,
 * so they go through followPalette(), which sets them at once and again after a palette change by
 * way of a single event filter on the application. FilterPill, Badge and TintedButton look up
 * their theme colours while painting instead. Their sizeHint() and paintEvent() rest on the same
 * paddings and gaps, so a change to one needs the same change in the other.
 */
#include "ui/Style.h"

#include "core/FileAccess.h"
#include "core/Host.h"
#include "ui/ChosenButton.h"
#include "ui/Colors.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace lintbrook::ui {

namespace {

// A text style `pixels` high on the macOS scale (body 13). On macOS the size is fixed; on Linux
// it follows the desktop's own font, scaled by the same ratio to its size, so a user who set a
// larger font gets every style larger.
QFont sizedFont(int pixels, int weight = QFont::Normal) {
    QFont font = kPlatformProfile == Profile::Linux ? QApplication::font() : QFont();
    if (kPlatformProfile == Profile::Linux) {
        const qreal ratio = pixels / 13.0;
        // A font set in pixels reports a point size of -1, hence the second branch. With a 10 pt
        // desktop font, an 11 high style gets 10 × 11 / 13, about 8.5 pt. The lower limits keep
        // small styles legible.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(std::max<qreal>(6, font.pointSizeF() * ratio));
        else
            font.setPixelSize(std::max(8, qRound(font.pixelSize() * ratio)));
    } else {
        font.setPixelSize(pixels);
    }
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Spells the colour out with its alpha, which QColor::name() drops by default; the faint washes
// below depend on it.
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

QFont title2Font() {
    return sizedFont(17, QFont::Bold);
}
QFont title3Font() {
    return sizedFont(15);
}
QString oneLine(const QString& text) {
    // Looks for the codes below 0x20 (tab and newline among them) and 0x7f. A text without them
    // comes back unchanged; otherwise the whole text is turned into file name bytes and escaped
    // from those.
    const bool plain = std::none_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return plain ? text : escapedFileName(QFile::encodeName(text));
}

QFont bodyFont() {
    return sizedFont(13);
}
QFont captionFont() {
    return sizedFont(11);
}
QFont smallCaptionFont() {
    return sizedFont(10);
}
QFont headlineFont() {
    return sizedFont(13, QFont::DemiBold);
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

namespace {

// Calls `apply` again whenever the application's palette changes (the desktop switched between
// light and dark), for as long as `owner` lives. One filter on the application serves every
// follower: a filter each would put every event of the program through as many filters as there
// are coloured widgets, and a long list makes thousands of them.
class PaletteFollower : public QObject {
public:
    // Being a child of `owner` is what ends the calls: Qt deletes the follower along with it. The
    // constructor only registers; the first call of `apply` is made by followPalette().
    PaletteFollower(QObject* owner, std::function<void()> apply)
        : QObject(owner)
        , m_apply(std::move(apply)) {
        Watcher::instance().followers.insert(this);
    }
    // The set holds plain pointers, so a follower has to leave it before its memory goes.
    ~PaletteFollower() override { Watcher::instance().followers.remove(this); }

private:
    class Watcher : public QObject {
    public:
        // Never destroyed: a widget may go after the application object does.
        static Watcher& instance() {
            static auto* watcher = new Watcher;
            // Installs the filter on first use, and again if a new application object has taken
            // the old one's place. m_app turns null when its application is destroyed, so a new
            // one at the same address is still noticed. Without an application the follower is
            // registered all the same, and the filter waits for a later call.
            if (QCoreApplication* app = QCoreApplication::instance(); app && watcher->m_app != app) {
                app->installEventFilter(watcher);
                watcher->m_app = app;
            }
            return *watcher;
        }

        QSet<PaletteFollower*> followers;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            // A filter on the application sees the events of other objects too; only the one sent
            // to the application itself counts.
            if (watched == QCoreApplication::instance() &&
                event->type() == QEvent::ApplicationPaletteChange) {
                // A follower's colours may make or drop others: each one there before and still
                // there is called.
                const QSet<PaletteFollower*> now = followers;
                // The membership test comes before the pointer is used, as an earlier call may
                // have deleted this follower. Followers added during the loop are not in `now` and
                // need no call: followPalette() has just applied their colours.
                for (PaletteFollower* follower : now)
                    if (followers.contains(follower))
                        follower->m_apply();
            }
            // The event goes on to its receiver; the filter only listens.
            return false;
        }

    private:
        QPointer<QCoreApplication> m_app;
    };

    std::function<void()> m_apply;
};

} // namespace

// Runs `apply` before moving it away, since a moved-from function can't be relied on to hold
// anything. What `apply` captures must live as long as `owner`, which also owns the new follower.
void followPalette(QObject* owner, std::function<void()> apply) {
    apply();
    new PaletteFollower(owner, std::move(apply));
}

void setTextColor(QWidget* widget, std::function<QColor()> ink) {
    followPalette(widget, [widget, ink = std::move(ink)] {
        // Starts from the widget's current palette so that its other colours stay as they are.
        // `ink` is a function rather than a colour because it has to be asked again after each
        // change.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, ink());
        widget->setPalette(palette);
    });
}

void setSymbol(QAbstractButton* button, const QString& symbol) {
    static const char* const kSymbol = "lintbrook.symbol";
    // Has to be read before the next line sets the property. Its presence means a follower already
    // exists, so changing a button's symbol ten times still leaves one follower.
    const bool followed = button->property(kSymbol).isValid();
    button->setProperty(kSymbol, symbol);
    // Reads the symbol from the property instead of capturing it; the follower made by the first
    // call thus draws the latest symbol.
    const auto apply = [button] { button->setIcon(symbolIcon(button->property(kSymbol).toString())); };
    if (followed)
        apply();
    else
        followPalette(button, apply);
}

QLabel* secondaryCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    setTextColor(label, [] { return secondaryText(); });
    return label;
}

QPushButton* prominentButton(const QString& text, const QString& symbol, NamedColor tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(bodyFont());
    if (!symbol.isEmpty())
        button->setIconSize(QSize(14, 14));
    // The icon is drawn here and not through setSymbol(), which would leave it untinted: it has to
    // match the text colour, and that can change with the palette.
    followPalette(button, [button, symbol, tint] {
        // On Linux the accent fill takes the palette's own text-on-highlight colour, and a meaning
        // colour's fill (lighter on a dark palette) white or black, whichever reads better on it.
        const QColor fill = color(tint);
        QColor ink = Qt::white;
        if (kPlatformProfile == Profile::Linux) {
            if (tint == NamedColor::accent)
                ink = QApplication::palette().color(QPalette::HighlightedText);
            else if (contrastRatio(Qt::black, fill) > contrastRatio(Qt::white, fill))
                ink = Qt::black;
        }
        if (!symbol.isEmpty())
            button->setIcon(symbolIcon(symbol, ink));
        // The numbers pick the arguments, not their place in the text: %1 to %3 are the normal,
        // pressed and disabled fills, %4 and %5 the normal and disabled text.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %4; border: none;"
                                             " border-radius: 6px; padding: 4px 12px; }"
                                             "QPushButton:pressed { background: %2; }"
                                             "QPushButton:disabled { background: %3; color: %5; }")
                                  .arg(cssColor(fill), cssColor(fill.darker(120)),
                                       cssColor(withOpacity(fill, 0.4)), cssColor(ink),
                                       cssColor(withOpacity(ink, 0.8))));
    });
    return button;
}

// The bordered look, for a push button (`kind` "QPushButton", padded 2 × 8) or an icon-only tool
// button ("QToolButton", padded 2 × 4): faint washes and a border of the palette's text colour.
QString borderedSheet(const QString& kind, int padH) {
    // Takes the colour of this moment, so callers build the sheet anew inside followPalette().
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    // Each single arg() fills the lowest number left, everywhere it occurs: first the kind, then
    // the side padding, so 8 gives "padding: 2px 8px". The last call fills %3 to %6 together, in
    // order.
    return QStringLiteral("%1 { background: %3; border: 1px solid %4;"
                          " border-radius: 5px; padding: 2px %2px; }"
                          "%1:pressed { background: %5; }"
                          "%1:disabled { color: %6; }")
        .arg(kind)
        .arg(padH)
        .arg(cssColor(withOpacity(ink, 0.05)), cssColor(withOpacity(ink, 0.18)),
             cssColor(withOpacity(ink, 0.14)), cssColor(withOpacity(ink, 0.3)));
}

QPushButton* borderedButton(const QString& text, const QFont& font, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    followPalette(button,
                  [button] { button->setStyleSheet(borderedSheet(QStringLiteral("QPushButton"), 8)); });
    return button;
}

QToolButton* borderedIconButton(const QString& symbol, const QString& accessibleName, int iconSize,
                                QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    // The button gets two followers, one for its icon and one for its sheet. Neither depends on
    // the other, so the set's lack of order does no harm.
    setSymbol(button, symbol);
    followPalette(button,
                  [button] { button->setStyleSheet(borderedSheet(QStringLiteral("QToolButton"), 4)); });
    return button;
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(captionFont());
    return button;
}

QToolButton* iconButton(const QString& symbol, const QString& accessibleName, int iconSize, QWidget* parent) {
    auto* button = new QToolButton(parent);
    setSymbol(button, symbol);
    button->setIconSize(QSize(iconSize, iconSize));
    // Auto-raise leaves the frame out until the pointer is over the button.
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

FilterPill::FilterPill(const QString& title, NamedColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint) {
    makeChoosable(this);
    setText(title);
    setFont(captionFont());
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only on a real change, so it can be called for every pill whenever the filter changes.
void FilterPill::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    setChosen(this, active);
    update();
}

QSize FilterPill::sizeHint() const {
    // Adds 10 on each side and 4 above and below: a text 60 wide and 14 high makes a pill of 80 ×
    // 22.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
}

void FilterPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path. Half a pixel inwards, the outline fills whole pixels
    // and isn't cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor tint = color(m_tint);
    painter.setPen(QPen(m_active ? tint : withOpacity(secondaryText(), 0.3), 1));
    painter.setBrush(m_active ? withOpacity(tint, 0.2) : QColor(Qt::transparent));
    // Never more than half the height, so a low pill gets round ends: 22 high leaves a box of 21
    // and a radius of 10.5.
    const qreal radius = std::min<qreal>(12, box.height() / 2);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

Badge::Badge(const QString& text, const QString& symbol, NamedColor tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_symbol(symbol)
    , m_tint(tint) {
    setFont(smallCaptionFont());
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const {
    const QFontMetrics metrics(font());
    // Reserves the text height plus a gap of 3 for the symbol, while paintEvent() draws it 2
    // smaller. At a text height of 12, a 40 wide text asks for 15 + 40 + 12 = 67.
    const int iconWidth = m_symbol.isEmpty() ? 0 : metrics.height() + 3;
    return {iconWidth + metrics.horizontalAdvance(m_text) + 12, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(m_tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, 0.12));
    const qreal radius = std::min<qreal>(8, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QFontMetrics metrics(font());
    // `x` runs along the content: 6 of padding, then past the symbol and its gap if there is one.
    // With a symbol 10 wide the text starts at 19.
    int x = 6;
    if (!m_symbol.isEmpty()) {
        const int side = metrics.height() - 2;
        // Passing the screen's pixel ratio has the symbol rendered at full resolution, so it stays
        // sharp on a dense display.
        painter.drawPixmap(x, (height() - side) / 2, symbolPixmap(m_symbol, side, tint, devicePixelRatioF()));
        x += side + 3;
    }
    painter.setPen(tint);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

EmptyState::EmptyState(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    // A pixmap keeps the colour it was drawn in, so it is made again after a palette change. The
    // follower belongs to the icon, a child of this widget, so `this` is still there when it runs.
    followPalette(icon, [this, icon, symbol] {
        icon->setPixmap(symbolPixmap(symbol, 40, secondaryText(), devicePixelRatioF()));
    });
    layout->addWidget(icon);
    m_text = new QLabel(text, this);
    m_text->setAlignment(Qt::AlignCenter);
    setTextColor(m_text, [] { return secondaryText(); });
    layout->addWidget(m_text);
    layout->addStretch(1);
}

QString EmptyState::text() const {
    return m_text->text();
}

TintedButton::TintedButton(const QString& text, const QString& symbol, const QFont& font, QMargins padding,
                           int radius, QWidget* parent)
    : QPushButton(text, parent)
    , m_symbol(symbol)
    , m_padding(padding)
    , m_radius(radius) {
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TintedButton::setFill(const QColor& fill) {
    // Setting the same fill again costs no repaint.
    if (m_fill == fill)
        return;
    m_fill = fill;
    update();
}

QSize TintedButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // QFontInfo gives the size in pixels even for a font set in points, as on Linux, where
    // QFont::pixelSize() would return -1. With side paddings of 8, an 11 pixel font and a text 50
    // wide, the width is 8 + 11 + 4 + 50 + 8 = 81.
    const int icon = QFontInfo(font()).pixelSize();
    return {m_padding.left() + icon + 4 + metrics.horizontalAdvance(text()) + m_padding.right(),
            m_padding.top() + metrics.height() + m_padding.bottom()};
}

// Paints the whole button without calling the base class, which keeps the platform's border away
// but means pressed, focused and disabled looks have to be drawn here.
void TintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // darker() keeps the alpha, so a button with a clear fill stays clear while pressed.
    painter.setBrush(isDown() ? m_fill.darker(115) : m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(color(NamedColor::accent), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }
    const int side = QFontInfo(font()).pixelSize();
    const QRect content = rect().marginsRemoved(m_padding);
    // The empty tint leaves the symbol in its own colours. It is centred on the padded area, so
    // uneven paddings shift it along with the text.
    painter.drawPixmap(content.left(), content.top() + (content.height() - side) / 2,
                       symbolPixmap(m_symbol, side, {}, devicePixelRatioF()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Skips the symbol and the gap of 4 that sizeHint() counted.
    painter.drawText(content.adjusted(side + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// The colour is the caller's and stays fixed: a palette change does not touch it.
ColorDot::ColorDot(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedSize(diameter, diameter);
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain QFrame line is drawn in the palette's WindowText colour, the one setTextColor()
    // sets.
    setTextColor(line, [] { return hairline(); });
    return line;
}

} // namespace lintbrook::ui
