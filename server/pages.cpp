#include "server/pages.h"

#include "server/secrets.h"

using namespace Qt::StringLiterals;

namespace corvanel::server {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString htmlPage(const QString &title, const QString &heading, const QString &body)
{
    return uR"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
body { font-family: "Schibsted Grotesk", system-ui, sans-serif; background: #f2f2f7; color: #1c1c1e; margin: 0; }
main { max-width: 420px; margin: 48px auto; background: #fff; border-radius: 14px; padding: 28px; }
h1 { font-size: 22px; margin: 0 0 12px; }
p { line-height: 1.45; }
.code { font-family: "IBM Plex Mono", monospace; font-size: 28px; letter-spacing: 6px; text-align: center;
        background: #f2f2f7; border-radius: 10px; padding: 14px; margin: 16px 0; }
label { display: block; margin: 12px 0 4px; font-size: 14px; color: #555; }
input { width: 100%; box-sizing: border-box; padding: 10px; font-size: 16px; border: 1px solid #c7c7cc;
        border-radius: 8px; }
button { margin-top: 18px; width: 100%; padding: 12px; font-size: 16px; border: 0; border-radius: 22px;
         background: #007aff; color: #fff; cursor: pointer; }
button.secondary { background: #e5e5ea; color: #1c1c1e; }
textarea { width: 100%; box-sizing: border-box; padding: 10px; font: inherit; border: 1px solid #c7c7cc;
           border-radius: 8px; min-height: 64px; }
.post { border-top: 1px solid #e5e5ea; padding: 16px 0; }
.meta { color: #6c6c70; font-size: 14px; }
.thumbs img { width: 96px; height: 96px; object-fit: cover; border-radius: 8px; margin: 8px 8px 0 0; }
.caption { white-space: pre-wrap; }
.done { color: #248a3d; }
.error { color: #d70015; }
.note { color: #6c6c70; font-size: 13px; }
</style></head>
<body><main><h1>%2</h1>
%3
<p class="note">Corvanel stand-in server: nothing here contacts an outside service.</p>
</main></body></html>
)"_s.arg(escaped(title), escaped(heading), body);
}

namespace {

QString formToken(const QString &page)
{
    // One secret per server run: a page opened before a restart asks for a reload, nothing more.
    static const QString key = randomHex(32);
    return sha256Hex((key + u'|' + page).toUtf8());
}

} // namespace

Reply explanationPage(int status, const QString &heading, const QString &text)
{
    return Reply::html(htmlPage(heading, heading, u"<p>%1</p>"_s.arg(escaped(text))), status);
}

Reply staleFormPage()
{
    return explanationPage(403, u"Please reload this page"_s,
                           u"This form was opened from another page or before the server restarted. Reload "
                           "the page and try again."_s);
}

QString formTokenField(const QString &page)
{
    return u"<input type=\"hidden\" name=\"form_token\" value=\"%1\">"_s.arg(formToken(page));
}

bool formTokenValid(const QUrlQuery &form, const QString &page)
{
    return constantTimeEquals(form.queryItemValue(u"form_token"_s, QUrl::FullyDecoded).toLatin1(),
                              formToken(page).toLatin1());
}

QUrlQuery formFields(const QByteArray &body)
{
    // In form encoding a space may travel as "+"; a literal plus arrives as %2B.
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

} // namespace corvanel::server
