#include "util/helppage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace rivola {

namespace {

// Dynamic properties keep a window's page on the window itself: it lives and dies with the window,
// and the windows need no common base class.
constexpr char kPageProperty[] = "rivolaHelpPage";
constexpr char kOwnKeyProperty[] = "rivolaHelpKeyOwnedByWindow";

// The pages of the scopes alive now, innermost last. Windows live on the UI thread only.
std::vector<QString>& scopePages()
{
    static std::vector<QString> pages;
    return pages;
}

// Opens the page of the window a plain F1 is pressed in. It watches the whole application, so it
// sees the key before the window's controls do, and it takes the key only when there is a page.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Key events reach the platform window first, then the widget: only the widget is looked at.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const QWidget* window = widget->window();
        if (window->property(kOwnKeyProperty).toBool())
            return false;
        const QString page = HelpPageOf(window);
        if (page.isEmpty())
            return false;
        // A held key repeats: one browser window is enough.
        if (!key->isAutoRepeat())
            ShowHelpPage(page);
        return true;
    }
};

} // namespace

QString HelpTopicPage(int topic)
{
    return QStringLiteral("topic%1.html").arg(topic);
}

QUrl HelpPageUrl(const QString& programFolder, const QString& page)
{
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(QDir(programFolder).filePath(QStringLiteral("help/") + page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

QUrl HelpTopicUrl(const QString& programFolder, int topic)
{
    return HelpPageUrl(programFolder, HelpTopicPage(topic));
}

void ShowHelpPage(const QString& page)
{
    // The result is not examined: the system reports its own failures to open a browser.
    QDesktopServices::openUrl(HelpPageUrl(QCoreApplication::applicationDirPath(), page));
}

void SetHelpPage(QWidget* window, const QString& page)
{
    window->setProperty(kPageProperty, page);
}

void LeaveHelpKeyToWindow(QWidget* window)
{
    window->setProperty(kOwnKeyProperty, true);
}

HelpPageScope::HelpPageScope(const QString& page)
{
    scopePages().push_back(page);
}

HelpPageScope::~HelpPageScope()
{
    scopePages().pop_back();
}

QString HelpPageOf(const QWidget* window)
{
    if (const QString own = window->property(kPageProperty).toString(); !own.isEmpty())
        return own;
    if (!scopePages().empty())
        return scopePages().back();
    for (const QWidget* owner = window->parentWidget(); owner; owner = owner->window()->parentWidget()) {
        if (const QString page = owner->window()->property(kPageProperty).toString(); !page.isEmpty())
            return page;
    }
    return {};
}

void InstallHelpKey()
{
    auto* app = QCoreApplication::instance();
    // Once per application: a second filter would open every page twice.
    const QString name = QStringLiteral("HelpKeyFilter");
    if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new HelpKeyFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace rivola
