#include "ui/PatchNotesView.h"

#include "codec/NumberedError.h"
#include "net/InternetTransfer.h"
#include "ui/AnsiText.h"
#include "ui/EventLoopYield.h"

#include <optional>
#include <utility>

#include <QImage>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace velmarin {

QString decodePage(const QByteArray& bytes) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fromAnsi(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return text;
}

// Pictures of the page come through the same transfer as the page.
class PatchNotesBrowser::Browser : public QTextBrowser {
public:
    Browser(PatchNotesBrowser& owner, QWidget* parent) : QTextBrowser(parent), m_owner(owner) {}

    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource)
            return QTextBrowser::loadResource(type, name);
        const QUrl url = document()->baseUrl().resolved(name);
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return {};
        try {
            const QImage image = QImage::fromData(m_owner.fetch(url));
            return image.isNull() ? QVariant() : QVariant(image);
        } catch (const NumberedError&) {
            return {}; // a missing picture leaves its place empty, as in a browser
        }
    }

private:
    PatchNotesBrowser& m_owner;
};

PatchNotesBrowser::PatchNotesBrowser(InternetTransfer& inet, QWidget* parent)
    : PatchNotesView(parent), m_inet(inet), m_browser(new Browser(*this, this)),
      m_yield(eventLoopYield()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setObjectName(QStringLiteral("webPatchNotesPage"));
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    // The page came in through setHtml, so links are resolved against its address here.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        Navigate(m_browser->document()->baseUrl().resolved(link).toString());
    });
    m_inet.setYield([this] { whileFetching(); });
}

void PatchNotesBrowser::Navigate(const QString& url) {
    // A web view navigates in the background: the load runs from the event loop after the
    // caller has returned.
    m_pendingUrl = url;
    QTimer::singleShot(0, this, [this] { loadPending(); });
}

void PatchNotesBrowser::whileFetching() {
    // Pictures are fetched while the page is laid out, which may be inside a paint: the event
    // loop runs only for the page itself.
    if (!m_fetchingPage)
        return;
    m_yield();
    if (!m_pendingUrl.isEmpty())
        m_inet.Cancel(); // a newer navigation: this page will not be shown
}

QByteArray PatchNotesBrowser::fetch(const QUrl& url) {
    const std::string body = m_inet.OpenURL(url.toString(QUrl::FullyEncoded).toStdString());
    return QByteArray(body.data(), static_cast<qsizetype>(body.size()));
}

void PatchNotesBrowser::loadPending() {
    // A load that is fetching takes up the newer address when it ends.
    if (m_fetchingPage || m_pendingUrl.isEmpty())
        return;
    const QString url = std::exchange(m_pendingUrl, QString());
    const QUrl address(url);
    QByteArray bytes;
    std::optional<NumberedError> failure;
    m_fetchingPage = true;
    try {
        bytes = fetch(address);
    } catch (const NumberedError& error) {
        failure = error;
    }
    m_fetchingPage = false;
    if (!m_pendingUrl.isEmpty()) {
        QTimer::singleShot(0, this, [this] { loadPending(); });
        return;
    }
    if (failure) {
        m_browser->setPlainText(QStringLiteral("The page cannot be displayed.\n\n") + url +
                                QStringLiteral("\n") + fromAnsi(failure->description()));
    } else {
        const QString page = decodePage(bytes);
        m_browser->document()->setBaseUrl(address);
        if (Qt::mightBeRichText(page))
            m_browser->setHtml(page);
        else
            m_browser->setPlainText(page);
    }
    emit NavigateComplete(url);
}

} // namespace velmarin
