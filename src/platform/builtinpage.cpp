#include "platform/builtinpage.h"

#include "platform/browser.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

namespace BuiltinPage {
namespace {

constexpr char SchemeName[] = "quorvex-home";

// A page of a file URL may only load other local files while the browser lets local pages
// read local files, which would hand every local file to a script from the web. So the
// page lives under a scheme of its own that may load local resources, and the guard
// below lets exactly one local resource through: the picture, as an image.
void RegisterScheme()
{
    QWebEngineUrlScheme scheme(SchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

class TPictureGuard : public QWebEngineUrlRequestInterceptor {
public:
    TPictureGuard(const QString& picture, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , FPicture(picture)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl& url = info.requestUrl();
        if (!url.isLocalFile())
            return;
        const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage &&
                             url.toLocalFile() == FPicture;
        if (!picture)
            info.block(true);
    }

private:
    QString FPicture;
};

// A page that centres its picture on the root element expects that element as high as
// the view; an engine that follows the standard makes it as high as the body, which may
// be empty. Let both fill the view; the page's own text is left as it is.
QWebEngineScript FitScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quorvex-home-fit"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        QStringLiteral(
            "if (location.protocol === '%1:') {"
            "  var sheet = new CSSStyleSheet();"
            "  sheet.replaceSync('html,body{height:100%}');"
            "  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);"
            "}")
            .arg(QLatin1String(SchemeName)));
    return script;
}

} // namespace

QUrl BaseUrl()
{
    return QUrl(QLatin1String(SchemeName) + QStringLiteral(":home"));
}

void Show(TEmbeddedWB* web, const QString& html, const QString& picturePath)
{
    web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    web->page()->setUrlRequestInterceptor(new TPictureGuard(picturePath, web->page()));
    web->page()->scripts().insert(FitScript());
    web->LoadHTML(html, BaseUrl());
}

} // namespace BuiltinPage

namespace {
// Schemes must be known before the browser engine starts.
void RegisterBuiltinScheme()
{
    BuiltinPage::RegisterScheme();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(RegisterBuiltinScheme)
