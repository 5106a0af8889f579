/*
 * Builds the server's HTML pages and ties their forms to the page they were shown on. The page
 * functions share the template in htmlPage, with style and icon inlined. For a form,
 * formTokenField puts a token into the markup, formFields splits the posted body, and
 * formTokenValid computes the token again for the same `page` and compares; staleFormPage is the
 * answer to a mismatch. The tokens are derived from a key held in memory, so none has to be
 * stored.
 */
#include "server/pages.h"

#include "server/router.h"
#include "server/secrets.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// The brand mark (dark rounded square, three bars and a dot) drawn inline, the same in both modes.
constexpr auto brandIcon = uR"svg(<svg class="mark" viewBox="0 0 100 100" aria-hidden="true">
<defs><linearGradient id="mark-ground" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#34302A"/>
<stop offset="1" stop-color="#16140F"/></linearGradient></defs>
<rect width="100" height="100" rx="23.5" fill="url(#mark-ground)"/>
<rect x="30" y="26.75" width="51" height="8.5" rx="4.25" fill="#8C867C"/>
<rect x="19" y="45.75" width="62" height="8.5" rx="4.25" fill="#FF5A36"/>
<rect x="30" y="64.75" width="36" height="8.5" rx="4.25" fill="#8C867C" fill-opacity="0.7"/>
<circle cx="20.7" cy="50" r="6.8" fill="#FF5A36"/></svg>)svg";

// The colours of the program's light and dark themes; the fonts are the program's own, served by
// this server (registerPageFonts), so a page needs nothing from elsewhere.
constexpr auto pageStyle = uR"css(
@font-face { font-family: "Schibsted Grotesk"; font-weight: 400; src: url("/page-fonts/SchibstedGrotesk_400Regular.ttf"); }
@font-face { font-family: "Schibsted Grotesk"; font-weight: 600; src: url("/page-fonts/SchibstedGrotesk_600SemiBold.ttf"); }
@font-face { font-family: "Schibsted Grotesk"; font-weight: 700; src: url("/page-fonts/SchibstedGrotesk_700Bold.ttf"); }
@font-face { font-family: "Schibsted Grotesk"; font-weight: 800; src: url("/page-fonts/SchibstedGrotesk_800ExtraBold.ttf"); }
@font-face { font-family: "IBM Plex Mono"; font-weight: 500; src: url("/page-fonts/IBMPlexMono_500Medium.ttf"); }
:root { color-scheme: light dark;
  --background: #F2EEE7; --surface: #FFFFFF; --ink: #16140F; --ink2: #5E584E; --ink3: #A29C91;
  --hairline: rgba(22, 20, 15, 0.14); --fill: rgba(22, 20, 15, 0.07); --accent: #C93512; --on-accent: #FFFFFF;
  --success: #1E7B3B; --danger: #C4261B; }
@media (prefers-color-scheme: dark) { :root {
  --background: #16140F; --surface: #221F19; --ink: #F2EEE7; --ink2: #A9A297; --ink3: #6C665C;
  --hairline: rgba(242, 238, 231, 0.2); --fill: rgba(242, 238, 231, 0.12); --accent: #FF5A36;
  --on-accent: #16140F; --success: #3FC266; --danger: #FF6A5E; } }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { font: 400 15px/20px "Schibsted Grotesk", system-ui, sans-serif; background: var(--background);
       color: var(--ink); margin: 0; padding: 24px 16px 40px; -webkit-text-size-adjust: 100%; }
.frame { max-width: 460px; margin: 0 auto; }
.frame.wide { max-width: 640px; }
.brand { display: flex; align-items: center; gap: 7.68px; margin: 8px 4px 20px; }
.mark { width: 24px; height: 24px; flex: none; border-radius: 23.5%; box-shadow: 0 0 0 1px var(--hairline); }
.brand span { font-weight: 800; font-size: 19.68px; line-height: 1; letter-spacing: -0.8856px; }
main { background: var(--surface); border-radius: 20px; padding: 28px 24px;
       box-shadow: 0 0 0 0.5px var(--hairline); }
h1 { font-size: 24px; line-height: 28px; font-weight: 800; letter-spacing: -0.96px; margin: 0 0 12px;
     overflow-wrap: anywhere; }
p { margin: 0 0 14px; overflow-wrap: anywhere; }
main > :last-child, .post > :last-child { margin-bottom: 0; }
b { font-weight: 600; }
a { color: var(--accent); font-weight: 600; }
.code { font: 500 28px/1.3 "IBM Plex Mono", ui-monospace, monospace; letter-spacing: 4px;
        font-variant-numeric: tabular-nums; text-align: center; background: var(--fill); border-radius: 12px;
        padding: 14px; margin: 16px 0 20px; }
form { margin: 0; }
label { display: block; margin: 16px 0 6px; font-size: 13px; line-height: 18px; color: var(--ink2); }
input, textarea { display: block; width: 100%; padding: 12px; font: inherit; font-size: 16px; color: var(--ink);
                  background: var(--fill); border: 0; border-radius: 12px; }
input:focus, textarea:focus { outline: 1.5px solid var(--ink); }
textarea { min-height: 56px; resize: vertical; }
button { display: block; width: 100%; margin-top: 20px; padding: 12px 20px; font: inherit; font-weight: 600;
         border: 0; border-radius: 999px; background: var(--accent); color: var(--on-accent); cursor: pointer; }
button:focus-visible { outline: 3px solid rgba(255, 90, 54, 0.35); outline-offset: 2px; }
button.secondary { background: var(--fill); color: var(--ink); }
.choices { display: grid; gap: 12px; margin-top: 20px; }
.choices button { margin: 0; }
.actions { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 16px; }
.actions button { flex: 1 1 160px; width: auto; margin: 0; }
.post { border-top: 0.5px solid var(--hairline); padding-top: 20px; margin-top: 20px; scroll-margin-top: 16px; }
.when { font-weight: 600; font-size: 17px; line-height: 22px; letter-spacing: -0.25px; }
.meta { color: var(--ink2); font-size: 13px; line-height: 18px; margin: 2px 0 0; }
.thumbs { display: flex; flex-wrap: wrap; gap: 8px; margin-top: 12px; }
.thumbs img, .no-picture { width: 112px; height: 112px; object-fit: cover; border-radius: 12px;
                           background: var(--fill); display: block; }
.no-picture { display: flex; align-items: center; justify-content: center; color: var(--ink2); font-size: 13px; }
.caption { white-space: pre-wrap; margin: 12px 0 0; }
.answer { display: inline-block; margin: 12px 0 0; padding: 3px 10px; border-radius: 999px; font-size: 13px;
          font-weight: 600; background: var(--fill); }
.answer.approved { color: var(--success); }
.answer.changes_requested { color: var(--danger); }
.done, .error { padding: 10px 14px; border-radius: 12px; background: var(--fill); font-weight: 600; }
.post .done, .post .error { margin: 12px 0 0; }
.done { color: var(--success); }
.error { color: var(--danger); }
.note { color: var(--ink2); font-size: 13px; line-height: 18px; }
form + .note { margin-top: 14px; }
.accounts { margin: 4px 0 0; padding: 0; list-style: none; font-weight: 600; }
.accounts li { padding: 6px 0; border-bottom: 0.5px solid var(--hairline); overflow-wrap: anywhere; }
footer { color: var(--ink3); font-size: 12px; line-height: 16px; text-align: center; margin-top: 16px; }
@media (max-width: 480px) { body { padding: 12px 10px 32px; } main { padding: 22px 18px; } }
)css";

} // namespace

// Replaces <, >, & and the double quote. The single quote stays as it is, so a value escaped here
// belongs in element text or in an attribute written with double quotes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The markers are filled by number, not by position: 1 title, 2 heading, 3 body, 4 style, 5 the
// extra class for a wide card, 6 the icon. `body` is inserted unchanged.
QString htmlPage(const QString &title, const QString &heading, const QString &body, PageWidth width)
{
    // All six values go into a single arg() call, which replaces the markers in one pass. A
    // heading that contains "%3" therefore stays as typed, and so do percent signs in the style
    // sheet. With chained arg() calls, a marker inside text already inserted would be filled by
    // the next value.
    return uR"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark"><title>%1</title>
<style>%4</style></head>
<body><div class="frame%5"><div class="brand">%6<span>Corvanel</span></div>
<main><h1>%2</h1>
%3
</main>
<footer>Corvanel stand-in server: nothing here contacts an outside service.</footer>
</div></body></html>
)"_s.arg(escaped(title), escaped(heading), body, QStringView(pageStyle),
         width == PageWidth::Wide ? u" wide"_s : QString(), QStringView(brandIcon));
}

namespace {

// Hashes the run's key together with the page string. The key is made on the first call and kept,
// so the same page gets the same token for the whole run: a form may be open in two tabs or be
// posted twice, and both posts match. Another page string gives another token.
QString formToken(const QString &page)
{
    // One secret per server run: a page opened before a restart asks for a reload, nothing more.
    static const QString key = randomHex(32);
    return sha256Hex((key + u'|' + page).toUtf8());
}

} // namespace

// The heading doubles as the window title. `text` is plain text and is escaped here, so markup
// passed in it would show up literally.
Reply explanationPage(int status, const QString &heading, const QString &text)
{
    return Reply::html(htmlPage(heading, heading, u"<p>%1</p>"_s.arg(escaped(text))), status);
}

// One answer serves a missing token, a wrong one and one from before a restart, because the
// comparison can't tell these apart.
Reply staleFormPage()
{
    return explanationPage(403, u"Please reload this page"_s,
                           u"This form was opened from another page or before the server restarted. Reload "
                           "the page and try again."_s);
}

// `page` has to be exactly the string given to formTokenValid later. Even an added slash at the
// end hashes to a different token, and the form would be refused.
QString formTokenField(const QString &page)
{
    return u"<input type=\"hidden\" name=\"form_token\" value=\"%1\">"_s.arg(formToken(page));
}

// A form without the field yields an empty value, which doesn't match and is refused like a wrong
// token. The comparison is meant to take equally long wherever the first difference lies, so that
// timing gives no hint about the token.
bool formTokenValid(const QUrlQuery &form, const QString &page)
{
    return constantTimeEquals(form.queryItemValue(u"form_token"_s, QUrl::FullyDecoded).toLatin1(),
                              formToken(page).toLatin1());
}

void registerPageFonts(Router &router)
{
    router.add(QHttpServerRequest::Method::Get, u"/page-fonts/{name}"_s, Access::Public, [](Request &r) {
        // Only the compiled-in files can be named: the resource holds nothing else.
        QFile font(u":/corvanel/page-fonts/"_s + r.param(u"name"_s));
        // The extension is tested first, so a name without ".ttf" is not opened at all. A font
        // that doesn't exist gets the same 404.
        if (!r.param(u"name"_s).endsWith(u".ttf"_s) || !font.open(QIODevice::ReadOnly))
            fail(404, u"not_found"_s, u"That file doesn't exist."_s);
        Reply reply;
        reply.body = font.readAll();
        reply.contentType = "font/ttf";
        // A browser may use its copy for a year without asking, so a changed font would need a new
        // file name to be noticed.
        reply.headers.append({QByteArray("Cache-Control"), QByteArray("public, max-age=31536000, immutable")});
        return reply;
    });
}

// Splits the body into fields but leaves percent escapes in the values. Callers should read them
// with QUrl::FullyDecoded, as formTokenValid does, since the default form can leave some escapes
// in place.
QUrlQuery formFields(const QByteArray &body)
{
    // In form encoding a space may travel as "+"; a literal plus arrives as %2B.
    QByteArray text = body;
    // This has to happen while the text is still encoded. "a+b%2Bc" becomes "a b%2Bc" and is later
    // read as "a b+c"; decoding first would turn the real plus into a space too. QUrlQuery itself
    // leaves "+" alone.
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

} // namespace corvanel::server
