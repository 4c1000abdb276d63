#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

class QTextBrowser;

namespace velmarin {

class InternetTransfer;

// webPatchNotes as the window holds it: a page view that navigates and says when it is done.
// A full web engine can take this place where one is available.
class PatchNotesView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Starts loading `url` and returns at once; NavigateComplete follows from the event loop.
    virtual void Navigate(const QString& url) = 0;

signals:
    // The page is shown. Raised for a page that could not be fetched too, which then shows why,
    // as a web view shows its error page.
    void NavigateComplete(const QString& url);
};

// The patch notes in a QTextBrowser, fetched with the Internet transfer component. It renders
// the HTML subset that QTextBrowser knows; images come through the same component, and a link
// navigates within the view. While a page is fetched the event loop keeps running, and a newer
// navigation ends that fetch: only the last page asked for is shown and completes.
class PatchNotesBrowser : public PatchNotesView {
    Q_OBJECT

public:
    // `inet` stays the caller's and must outlive the view; the view sets its yield.
    explicit PatchNotesBrowser(InternetTransfer& inet, QWidget* parent = nullptr);

    void Navigate(const QString& url) override;
    QTextBrowser* browser() const { return m_browser; }

private:
    class Browser;

    void loadPending();
    QByteArray fetch(const QUrl& url);
    void whileFetching();

    InternetTransfer& m_inet;
    QTextBrowser* m_browser;
    std::function<void()> m_yield;
    QString m_pendingUrl;
    bool m_fetchingPage = false;
};

// A page's bytes as text: the charset the page declares, else UTF-8, else Windows-1252.
QString decodePage(const QByteArray& bytes);

} // namespace velmarin
