#include "app/homepage.h"

#include "app/maker.h"
#include "core/errors.h"
#include "core/paths.h"
#include "platform/browser.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

namespace HomePage {
namespace {

constexpr char SchemeName[] = "quorvex-home";

// The home page names the picture by a file URL. A page of a file URL may only load
// other local files while the browser lets local pages read local files, which would
// hand every local file to the login script from the web. So the page lives under a
// scheme of its own that may load local resources, and the guard below lets exactly
// one local resource through: the picture, as an image.
void RegisterScheme()
{
    QWebEngineUrlScheme scheme(SchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

class THomeGuard : public QWebEngineUrlRequestInterceptor {
public:
    THomeGuard(const QString& picture, QObject* parent)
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

// The page centres its picture on the root element, which an engine that follows the
// standard makes as high as the empty body, that is 0. Let both fill the view so the
// picture stands in the middle of the tab, as the page means it to. The page's own
// text is left as it is.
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

QString PictureUrl()
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(PicturePath(), "/"));
}

} // namespace

QString PicturePath()
{
    return Paths::UserDataDir() + QStringLiteral("temp_quorvex.gif");
}

void WritePicture()
{
    const QString path = PicturePath();
    QFile picture(QStringLiteral(":/resources/background.gif"));
    if (!picture.open(QIODevice::ReadOnly))
        throw EFCreateError(path, picture.errorString());
    const QByteArray bytes = picture.readAll();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(path, file.errorString());
}

QString Text()
{
    const QStringList lines = {
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
        QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
        QStringLiteral("<head>"),
        QStringLiteral(
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"),
        QStringLiteral("<title></title>"),
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("*{"),
        QStringLiteral("\tmargin:0px;"),
        QStringLiteral("\tpadding:0px;"),
        QStringLiteral("\tborder:none;"),
        QStringLiteral("}"),
        QStringLiteral("html,body{"),
        QStringLiteral("\toverflow:hidden;"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("body{"),
        QStringLiteral("\tbackground:url(%1) no-repeat center center;").arg(PictureUrl()),
        QStringLiteral("\tbackground-color:#02627e;"),
        QStringLiteral("}"),
        QStringLiteral("</style>"),
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("document.oncontextmenu = new Function( 'return  false ');"),
        QStringLiteral("</script>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("</body>"),
        QStringLiteral("<script type=\"text/javascript\" src=\"%1\"></script>")
            .arg(Maker::PageUrl(Maker::LoginScriptPath)),
        QStringLiteral("</html>"),
    };
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QUrl BaseUrl()
{
    return QUrl(QLatin1String(SchemeName) + QStringLiteral(":home"));
}

void Load(TEmbeddedWB* web)
{
    web->setContextMenuPolicy(Qt::NoContextMenu);
    web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    web->page()->setUrlRequestInterceptor(new THomeGuard(PicturePath(), web->page()));
    web->page()->scripts().insert(FitScript());
    web->LoadHTML(Text(), BaseUrl());
}

void OpenNewWindowsOutside(TEmbeddedWB* web)
{
    // A page whose browser takes in no new window asks for one this way instead.
    QObject::connect(web->page(), &QWebEnginePage::newWindowRequested, web,
                     [](QWebEngineNewWindowRequest& request) {
                         const QUrl url = request.requestedUrl();
                         // A script that opens windows by itself could start browser after
                         // browser, and a local file or another scheme could start a program.
                         if (!request.isUserInitiated() ||
                             (url.scheme() != u"http" && url.scheme() != u"https"))
                             return;
                         Maker::OpenUrl(url);
                     });
}

} // namespace HomePage

namespace {
// Schemes must be known before the browser engine starts.
void RegisterHomeScheme()
{
    HomePage::RegisterScheme();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(RegisterHomeScheme)
