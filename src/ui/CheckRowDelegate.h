#pragma once

#include <QStyledItemDelegate>

namespace lintbrook::ui {

// Draws and handles the parts every result row shares: a tick box at the leading edge, a
// borderless "folder" button at the trailing edge that reveals the row's PathRole in the file
// manager, and a click anywhere else on the row toggling the tick (Qt::CheckStateRole). The
// folder button never toggles the row. Subclasses paint what lies between.
class CheckRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Metrics {
        int paddingH = 12;      // leading and trailing padding of the row
        int checkboxWidth = 30; // the tick box's column
        int revealWidth = 36;   // the folder button's column
        int height = 40;        // row height
    };

    explicit CheckRowDelegate(Metrics metrics, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    [[nodiscard]] QRect checkboxRect(const QRect& row) const;
    [[nodiscard]] QRect revealRect(const QRect& row) const;
    // What lies between the tick box and the folder button.
    [[nodiscard]] QRect contentRect(const QRect& row) const;

    [[nodiscard]] const Metrics& metrics() const { return m_metrics; }

protected:
    virtual void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                              const QModelIndex& index) const = 0;
    // The reveal button in `reveal`: a folder symbol, unless a row shows it otherwise.
    virtual void paintReveal(QPainter* painter, const QStyleOptionViewItem& option,
                             const QRect& reveal) const;

private:
    Metrics m_metrics;
};

// The small rounded tags a row shows after its name (a category, a threat level).
constexpr int kRowTagGap = 6; // between the name and a tag, and between two tags
[[nodiscard]] QSize rowTagSize(const QString& text);
// Paints `text` as a tag in `box` (of rowTagSize(text)): `fill` behind, `ink` for the text.
void paintRowTag(QPainter* painter, const QRect& box, const QString& text, const QColor& fill,
                 const QColor& ink);

} // namespace lintbrook::ui
