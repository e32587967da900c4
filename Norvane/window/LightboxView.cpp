/*
 * Shows the recently opened folders as cards grouped by month, or a drop invitation when there are
 * none, and takes folders dragged onto the page. The constructor builds the fixed frame once;
 * reloadFolders() then swaps the empty state and the list and rebuilds the month sections each
 * time the model's folders change. The date helpers turn a folder's last opening into its group,
 * its month title and its card text. Drag events only switch the highlight and accept or refuse;
 * the drop itself, like clicks on the cards and the open button, is passed to the model.
 */
#include "LightboxView.h"

#include "RecentFolderCard.h"
#include "SymbolView.h"
#include "ViewText.h"
#include "WrappingLabel.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/controls/TopBarButton.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/model/MimeDropReader.h"
#include "Norvane/panels/PanelParts.h"

#include "l10n/L10n.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace norvane {

namespace {

    // The card positions, the column stretches and the fillers in monthSection() all count on this
    // number of columns.
    constexpr int gridColumns = 3;
    constexpr int gridSpacing = 10;

    /// The header's rounded tile with the lightbox symbol.
    class HeaderTile : public QWidget {
    public:
        explicit HeaderTile(QWidget* parent = nullptr)
            : QWidget(parent)
        {
            setFixedSize(58, 58);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(painting::smoothRoundedRect(QRectF(rect()), 14), Theme::accentSoft());
            Icons::paint(
                painter, QRectF(rect()), QStringLiteral("photo.on.rectangle"), 26, Theme::accent());
        }
    };

    /// The panel behind the empty state, edged with a dashed line.
    class DashedPanel : public QWidget {
    public:
        explicit DashedPanel(QWidget* parent = nullptr)
            : QWidget(parent)
        {
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF bounds(rect());
            painter.fillPath(painting::smoothRoundedRect(bounds, 16), Theme::panel());
            QPen pen(Theme::strongBorder(), 1.0);
            // Dash lengths count in line widths; flat caps keep them at exactly 6 and 5.
            pen.setDashPattern({ 6, 5 });
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(painting::smoothRoundedRect(painting::strokeRect(bounds), 15.5));
        }
    };

    /// The frame and the release card shown while a drag is over the page. Takes no input.
    class DropHighlight : public QWidget {
    public:
        explicit DropHighlight(QWidget* parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
        }

        // The card is sized from its content: the widest of icon, title and text plus 24 on each
        // side, and their stacked heights with gaps of 8 plus 18 above and below. paintEvent()
        // takes the same margins off again and repeats the same fonts and gaps, so a change here
        // must be made there too.
        QRectF cardRect() const
        {
            const double iconBox = Icons::boxSize(36);
            const QString title = viewtext::t("松开以打开这个文件夹");
            const QString text = viewtext::t("灯箱只接受文件夹，不接受单张照片或其它文件");
            const double contentWidth
                = std::max({ iconBox, Fonts::textWidth(title, 15, FontWeight::semibold),
                    Fonts::textWidth(text, 11, FontWeight::regular) });
            const double contentHeight
                = iconBox + 8 + Fonts::lineHeight(15) + 8 + Fonts::lineHeight(11);
            const QSizeF size(contentWidth + 48, contentHeight + 36);
            return QRectF(
                QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const QRectF frame = QRectF(rect()).adjusted(12, 12, -12, -12);
            painter.setPen(QPen(Theme::accent(), 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(painting::smoothRoundedRect(frame, 18));

            const QRectF card = cardRect();
            painting::drawShadow(painter, card, 14, Theme::black(0.45), 22, QPointF(0, 8));
            painting::fillAndOutline(painter, card, 14, Theme::panel(), Theme::strongBorder());
            const QRectF inner = card.adjusted(24, 18, -24, -18);
            const double iconBox = Icons::boxSize(36);
            double y = inner.top();
            Icons::paint(painter, QRectF(inner.center().x() - iconBox / 2, y, iconBox, iconBox),
                QStringLiteral("folder.badge.plus"), 36, Theme::textPrimary());
            y += iconBox + 8;
            painter.setPen(Theme::textPrimary());
            // Each line of text is centred over the full card width rather than the inner width,
            // which puts it under the icon all the same because the margins are equal.
            Fonts::drawText(painter, QRectF(card.left(), y, card.width(), Fonts::lineHeight(15)),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                viewtext::t("松开以打开这个文件夹"), 15, FontWeight::semibold);
            y += Fonts::lineHeight(15) + 8;
            painter.setPen(Theme::textSecondary());
            Fonts::drawText(painter, QRectF(card.left(), y, card.width(), Fonts::lineHeight(11)),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                viewtext::t("灯箱只接受文件夹，不接受单张照片或其它文件"), 11, FontWeight::regular);
        }
    };

    /// Fills the "%d" and zero-padded "%0Nd" conversions of a pattern in turn with the numbers
    /// given; "%%" is a percent sign.
    std::string fillNumbers(std::string_view pattern, std::initializer_list<int> numbers)
    {
        std::string out;
        auto next = numbers.begin();
        std::size_t i = 0;
        while (i < pattern.size()) {
            if (pattern[i] != '%') {
                out += pattern[i++];
                continue;
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
                out += '%';
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            std::size_t width = 0;
            // A leading zero asks for padding and is then read again by the loop as a digit, which
            // adds nothing to the width. So "%02d" gives padded and width 2, while "%10d" gives
            // width 10 without padding, and the width is then ignored.
            const bool padded = j < pattern.size() && pattern[j] == '0';
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
                width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
            // A conversion of another kind, or one with no number left for it, is not an error:
            // the percent sign is copied as it stands and reading goes on with the character after
            // it.
            if (j >= pattern.size() || pattern[j] != 'd' || next == numbers.end()) {
                out += pattern[i++];
                continue;
            }
            const int value = *next++;
            // The value is widened before it is negated, because the smallest int has no positive
            // counterpart in int.
            std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
            if (padded && digits.size() < width)
                digits.insert(0, width - digits.size(), '0');
            // The sign goes on after the padding and does not count towards the width: -5 in
            // "%04d" becomes "-0005".
            if (value < 0)
                digits.insert(0, 1, '-');
            out += digits;
            i = j + 1;
        }
        return out;
    }

    // Language and country are both fixed, so month names and AM/PM follow the language passed in
    // and not the system's regional settings.
    QLocale windowLocale(AppLanguage language)
    {
        return language == AppLanguage::english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                : QLocale(QLocale::Chinese, QLocale::China);
    }

    std::optional<QDateTime> localDateTime(Date date)
    {
        const double seconds = date.timeIntervalSince1970();
        // Beyond a few hundred thousand years a date has no calendar fields worth showing.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
            return std::nullopt;
        // The limit above also keeps the milliseconds within 1e16, which fits a qint64, so the
        // cast is well defined. Rounding down instead of towards zero keeps moments before 1970 on
        // the right side: -0.5 ms becomes -1, not 0.
        QDateTime time = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(std::floor(seconds * 1000)), Qt::LocalTime);
        if (!time.isValid())
            return std::nullopt;
        return time;
    }

} // namespace

LightboxView::LightboxView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAcceptDrops(true);
    // Qt no longer clears the widget before painting, so paintEvent() has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(30, 26, 30, 26);
    m_column->setSpacing(18);
    m_column->addWidget(header());
    m_emptyState = emptyState();
    m_column->addWidget(m_emptyState);
    m_recentList = recentList();
    m_column->addWidget(m_recentList, 1);
    // This spacer must stay directly before the footer: reloadFolders() finds it as the item one
    // place ahead of the footer.
    m_column->addStretch(0);
    m_footer = footer();
    m_column->addWidget(m_footer);

    // The highlight is not part of the column, since it lies over the whole page; resizeEvent()
    // and setDropTargeted() give it its geometry.
    m_dropHighlight = new DropHighlight(this);
    m_dropHighlight->hide();

    if (m_model)
        connect(m_model, &AppModel::recentFoldersChanged, this, &LightboxView::reloadFolders);
    // Comes last because it uses the column, both states, the count label and the footer made
    // above. It also sets the first visibility of list and empty state.
    reloadFolders();
}

LightboxView::~LightboxView() = default;

// Uses local time, so a folder opened shortly after midnight on the first belongs to the new month
// as the user sees it. A date that cannot be shown yields year 0 and month 1, which puts all such
// folders into one group.
std::pair<int, int> LightboxView::yearMonth(Date date)
{
    const std::optional<QDateTime> time = localDateTime(date);
    if (!time)
        return { 0, 1 };
    const QDate day = time->date();
    return { day.year(), day.month() };
}

std::string LightboxView::monthTitle(int year, int month)
{
    return monthTitle(year, month, L10n::language());
}

std::string LightboxView::monthTitle(int year, int month, AppLanguage language)
{
    if (language == AppLanguage::english) {
        QDate first(year, month, 1);
        // QDate has no year 0, so a year and month that form no date still get a title, that of
        // the current month.
        if (!first.isValid())
            first = QDate::currentDate();
        return windowLocale(AppLanguage::english)
            .toString(first, QStringLiteral("MMM yyyy"))
            .toStdString();
    }
    // The double remainder keeps the two-digit year between 0 and 99 even for negative years: -5
    // gives 95. With this pattern, 2025 and 3 give "25.3月".
    return fillNumbers(L10n::t("%02d.%d月"), { ((year % 100) + 100) % 100, month });
}

std::string LightboxView::cardDateText(Date date, AppLanguage language)
{
    const std::optional<QDateTime> time = localDateTime(date);
    // A date without calendar fields gives an empty text, not a placeholder.
    if (!time)
        return {};
    const QString pattern = language == AppLanguage::english ? QStringLiteral("MMM d, h:mm AP")
                                                             : QStringLiteral("M月d日 HH:mm");
    return windowLocale(language).toString(*time, pattern).toStdString();
}

// Groups appear in the order in which their month first turns up in the list, and folders keep
// their list order inside a group; nothing is sorted. A list of March, February, March gives two
// groups, March first with two folders.
std::vector<RecentMonthGroup> LightboxView::monthGroups(const std::vector<RecentFolder>& folders)
{
    std::vector<RecentMonthGroup> groups;
    // Holds indexes and not pointers, because adding a group can move the earlier ones in memory.
    std::map<std::string, std::size_t> positions;
    for (const RecentFolder& folder : folders) {
        const auto [year, month] = yearMonth(folder.lastOpenedAt);
        // The key carries the full year. The Chinese title shows only two digits of it, so 1925
        // and 2025 would look alike there but still form separate groups.
        const std::string key = fillNumbers("%04d-%02d", { year, month });
        auto found = positions.find(key);
        if (found != positions.end()) {
            groups[found->second].folders.push_back(folder);
            continue;
        }
        positions.emplace(key, groups.size());
        groups.push_back(RecentMonthGroup { monthTitle(year, month), { folder } });
    }
    return groups;
}

// One item that is a URL or text is enough. Only the kind is checked, not whether it names a
// folder, so the highlight can come up for a single photo too; the items themselves go to
// AppModel::handleDrop() on the drop.
bool LightboxView::carriesFileLocations(const QMimeData& mime)
{
    const std::vector<DroppedItem> items = MimeDropReader::items(mime);
    return std::any_of(items.begin(), items.end(), [](const DroppedItem& item) {
        return item.kind == DroppedItem::Kind::url || item.kind == DroppedItem::Kind::text;
    });
}

QWidget* LightboxView::header()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new HeaderTile(row), 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        new ThemedLabel(viewtext::t("灯箱"), 25, FontWeight::bold, ThemeRole::textPrimary, row));
    titles->addWidget(
        new ThemedLabel(viewtext::t("打开过的文件夹都会记在这里；把文件夹拖进来自动打开。"), 12,
            FontWeight::regular, ThemeRole::textSecondary, row));
    layout->addLayout(titles, 0);
    layout->setAlignment(titles, Qt::AlignVCenter);
    // Keeps at least 12 between titles and button and takes all spare width, which holds the
    // button at the right edge.
    layout->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The action captures a guarded copy instead of this view, so a click after the model is
    // destroyed does nothing.
    QPointer<AppModel> model = m_model;
    auto* button = new TopBarButton(
        viewtext::t("打开文件夹"), QStringLiteral("folder"), true, false,
        [model] {
            if (model)
                model->openFolderPanel();
        },
        row);
    m_openButton = button;
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

QWidget* LightboxView::emptyState()
{
    auto* panel = new DashedPanel(this);
    panel->setMinimumHeight(260);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // This stretch and the equal one at the end keep the content in the vertical middle when the
    // panel is taller than its minimum of 260.
    layout->addStretch(1);
    layout->addWidget(new SymbolView(QStringLiteral("folder.badge.plus"), 42,
                          ThemeColor(ThemeRole::accent).withOpacity(0.8), 0, panel),
        0, Qt::AlignHCenter);
    auto* title = new ThemedLabel(viewtext::t("把照片文件夹拖到这里"), 16, FontWeight::semibold,
        ThemeRole::textPrimary, panel);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* text = new WrappingLabel(
        viewtext::t("打开过的文件夹会显示在这个灯箱里，之后点一下就能继续选片。"), 12,
        FontWeight::regular, ThemeRole::textSecondary, panel);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumTextWidth(460);
    layout->addWidget(text);
    layout->addSpacing(2);
    auto* hint = new WrappingLabel(viewtext::t("灯箱只接受文件夹；单张照片请到选片页右边拖入。"),
        11, FontWeight::regular, ThemeRole::textTertiary, panel);
    hint->setAlignment(Qt::AlignHCenter);
    layout->addWidget(hint);
    layout->addStretch(1);
    return panel;
}

QWidget* LightboxView::recentList()
{
    auto* list = new QWidget(this);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new ThemedLabel(
        viewtext::t("最近打开"), 11, FontWeight::semibold, ThemeRole::textTertiary, list));
    auto* count
        = new ThemedLabel(QString(), 10.5, FontWeight::regular, ThemeRole::textTertiary, list);
    // The label keeps to the width of its text, so the stretch after it gets the spare room and
    // the hint sits at the right.
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_countLabel = count;
    heading->addWidget(count);
    heading->addStretch(1);
    heading->addWidget(new ThemedLabel(
        viewtext::t("点击即可继续选片"), 10.5, FontWeight::regular, ThemeRole::textTertiary, list));
    layout->addLayout(heading);

    m_scroll = panelparts::scrollArea(list, false);
    m_scroll->setAutoFillBackground(false);
    // Made without a parent; the scroll area takes ownership in setWidget() below.
    m_sections = new QWidget;
    m_sections->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 4);
    sections->setSpacing(16);
    // This stretch stays the last item for good. It keeps few sections at the top, and
    // reloadFolders() inserts new sections before it and leaves it in place when it clears the
    // rest.
    sections->addStretch(1);
    m_scroll->setWidget(m_sections);
    // setWidget() makes the content paint a background of its own; the page's shows through.
    m_sections->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    return list;
}

QWidget* LightboxView::footer()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(
        new SymbolView(QStringLiteral("info.circle"), 10.5, ThemeRole::textTertiary, 0, row), 0,
        Qt::AlignVCenter);
    auto* text
        = new WrappingLabel(viewtext::t("灯箱只接受文件夹拖入；JPG / PNG / HEIC / TIFF / "
                                        "RAW 单张照片请拖到选片页；照片编辑结果保存在应用内。"),
            10.5, FontWeight::regular, ThemeRole::textTertiary, row);
    // In a narrow window the note may wrap once, which limits the height it takes from the list.
    text->setMaximumLineCount(2);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

// Builds one month: a heading with title and count over a grid of cards. The cards must be direct
// children of the section, because folderCards() looks no deeper.
QWidget* LightboxView::monthSection(const RecentMonthGroup& group, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(viewtext::q(group.id()));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(7);
    auto* title = new ThemedLabel(
        viewtext::q(group.title), 11, FontWeight::semibold, ThemeRole::textSecondary, section);
    // sectionTitles() finds the label by this name, which sets it apart from the count label of
    // the same type.
    title->setObjectName(QStringLiteral("monthTitle"));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    heading->addWidget(title);
    auto* count = new ThemedLabel(
        viewtext::q(L10n::folderCount(static_cast<int64_t>(group.folders.size()))), 10,
        FontWeight::regular, ThemeRole::textTertiary, section);
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    heading->addWidget(count);
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(gridSpacing);
    grid->setVerticalSpacing(gridSpacing);
    for (int column = 0; column < gridColumns; ++column) {
        // Equal stretch shares the width evenly among the columns, whatever the cards in them
        // would like to have.
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 10);
    }
    int index = 0;
    for (const RecentFolder& folder : group.folders) {
        // Fills row by row: the fifth card has index 4 and lands in row 1, column 1.
        grid->addWidget(recentFolderCard(folder, section), index / gridColumns, index % gridColumns,
            Qt::AlignTop);
        ++index;
    }
    // The grid puts spacing only between columns that hold something: empty cells of a short
    // first row get blank fillers, so every section has the same three columns.
    for (; index < gridColumns; ++index) {
        auto* filler = new QWidget(section);
        filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        filler->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(filler, 0, index);
    }
    layout->addLayout(grid);
    return section;
}

// Both actions hold their own copy of the folder, so they do not depend on the list that
// reloadFolders() walked through. The date text is fixed when the card is made, in the model's
// language, or in the language of L10n when there is no model.
RecentFolderCard* LightboxView::recentFolderCard(const RecentFolder& folder, QWidget* parent)
{
    QPointer<AppModel> model = m_model;
    const AppLanguage language = m_model ? m_model->language() : L10n::language();
    return new RecentFolderCard(
        folder, viewtext::q(cardDateText(folder.lastOpenedAt, language)),
        [model, folder] {
            if (model)
                model->openRecentFolder(folder);
        },
        [model, folder] {
            if (model)
                model->deleteRecentFolder(folder);
        },
        parent);
}

void LightboxView::reloadFolders()
{
    // Works on a copy of the list, so the rebuild below sees one unchanging state. No model counts
    // as no folders and shows the empty state.
    const std::vector<RecentFolder> folders
        = m_model ? m_model->recentFolders() : std::vector<RecentFolder>();
    const bool empty = folders.empty();
    m_emptyState->setVisible(empty);
    m_recentList->setVisible(!empty);
    // The spacer pushes the footer down only when there is no list to fill the height.
    m_column->setStretch(m_column->indexOf(m_recentList), empty ? 0 : 1);
    // The item before the footer is the spacer added in the constructor.
    m_column->setStretch(m_column->indexOf(m_footer) - 1, empty ? 1 : 0);
    static_cast<ThemedLabel*>(m_countLabel)
        ->setText(viewtext::format("%@ 个", { std::to_string(folders.size()) }));

    // The old cards go later: this may run inside a click of one of them.
    auto* layout = static_cast<QVBoxLayout*>(m_sections->layout());
    // Takes items from the front until only the closing stretch is left.
    while (layout->count() > 1) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // Deferred deletion happens later in the event loop. Hiding the section now keeps it
            // from being drawn over the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget it
        // held.
        delete item;
    }
    int index = 0;
    // The rising index keeps the groups in order and places each of them ahead of the closing
    // stretch.
    for (const RecentMonthGroup& group : monthGroups(folders))
        layout->insertWidget(index++, monthSection(group, m_sections));
}

// Goes through the layout and not through the children of the content widget, because old sections
// waiting for their deletion are still children but no longer in the layout.
std::vector<RecentFolderCard*> LightboxView::folderCards() const
{
    std::vector<RecentFolderCard*> cards;
    auto* layout = m_sections->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* section = layout->itemAt(i)->widget();
        // The closing stretch is an item without a widget.
        if (!section)
            continue;
        const QList<RecentFolderCard*> found
            = section->findChildren<RecentFolderCard*>(Qt::FindDirectChildrenOnly);
        // Children come in creation order, which is the list's order.
        cards.insert(cards.end(), found.begin(), found.end());
    }
    return cards;
}

// Reads the titles back from the labels, top to bottom, so the result is the text on screen and
// not a fresh computation.
std::vector<std::string> LightboxView::sectionTitles() const
{
    std::vector<std::string> titles;
    auto* layout = m_sections->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* section = layout->itemAt(i)->widget();
        if (!section)
            continue;
        if (auto* title = section->findChild<ThemedLabel*>(QStringLiteral("monthTitle")))
            titles.push_back(title->text().toStdString());
    }
    return titles;
}

void LightboxView::setDropTargeted(bool targeted)
{
    // A repeated call with the same state returns early and leaves geometry and stacking alone.
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    m_dropHighlight->setGeometry(rect());
    m_dropHighlight->setVisible(targeted);
    // Puts the highlight above the column's widgets, whatever order they were stacked in before.
    if (targeted)
        m_dropHighlight->raise();
}

void LightboxView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

void LightboxView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Kept in step even while hidden, so the frame follows the page when the window changes size
    // during a drag.
    m_dropHighlight->setGeometry(rect());
}

void LightboxView::dragEnterEvent(QDragEnterEvent* event)
{
    // A refused drag never turns the highlight on. An accepted one turns it on here, and
    // dragLeaveEvent() or dropEvent() turns it off.
    if (!event->mimeData() || !carriesFileLocations(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Opening a folder never takes it from where it came from.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void LightboxView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData() || !carriesFileLocations(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Each move event is answered on its own and arrives with the action the source proposes, so
    // the copy action is set again every time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void LightboxView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    event->accept();
}

void LightboxView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to go here, and before the early
    // return below.
    setDropTargeted(false);
    if (!event->mimeData()) {
        event->ignore();
        return;
    }
    // The items are read into a list of their own while the event's data is at hand, and that list
    // is then moved to the model.
    std::vector<DroppedItem> items = MimeDropReader::items(*event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Without a model the drop is still accepted, but nothing is opened.
    if (m_model)
        m_model->handleDrop(std::move(items), true);
}

} // namespace norvane
