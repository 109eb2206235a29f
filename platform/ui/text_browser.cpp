/*
 * Shows GBK HTML in a read-only Qt text browser and hands clicked http and https links to the
 * desktop. SetHtml drops script and style elements, converts the rest for Qt and scrolls to the
 * top, while GetPlainText and LastOpenedLink convert back to GBK. All three reach the widget
 * through BrowserOf and do nothing, or return an empty string, when it gives null.
 */
#include "platform/ui/text_browser.h"

#include <algorithm>

#include <QDesktopServices>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

#include "platform/ui/gbk_p.h"
#include "platform/ui/text_browser_p.h"
#include "platform/ui/wnd_p.h"

namespace {

// Nothing named by a page is ever loaded: images, style sheets and frames stay empty.
class SafeBrowser : public QTextBrowser {
 public:
  explicit SafeBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With link opening on, the browser would navigate to a clicked address itself; off, a click
    // only raises anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      const QString scheme = url.scheme().toLower();
      if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
      setProperty("shuohe_opened", url.toString());
      QDesktopServices::openUrl(url);
    });
  }
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

SafeBrowser* BrowserOf(const CWnd* wnd) { return dynamic_cast<SafeBrowser*>(WidgetOf(wnd)); }

}  // namespace

QWidget* MakeTextBrowserWidget(QWidget* parent) { return new SafeBrowser(parent); }

BOOL CTextBrowser::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kBrowser, nullptr, dwStyle, rect, pParentWnd, nID);
}

CString StripActiveHtml(const CString& html) {
  // Tags are found in the lower-case copy but cut from the original, so offsets must match in
  // both. In "a<script>x</script >b" the first pass adds "a" and moves pos to 20, just past the
  // '>', giving "ab".
  CString lower = html;
  lower.MakeLower();
  CString out;
  int pos = 0;
  for (;;) {
    int script = lower.Find("<script", pos), style = lower.Find("<style", pos);
    int at = script < 0 ? style : style < 0 ? script : std::min(script, style);
    if (at < 0) break;
    const char* close = at == script ? "</script" : "</style";
    out += html.Mid(pos, at - pos);
    int end = lower.Find(close, at);
    // An element that is never closed takes the rest of the page with it.
    if (end < 0) return out;
    end = lower.Find('>', end);
    if (end < 0) return out;
    pos = end + 1;
  }
  out += html.Mid(pos);
  return out;
}

void CTextBrowser::SetHtml(LPCSTR html) {
  SafeBrowser* b = BrowserOf(this);
  if (b == nullptr) return;
  b->setHtml(GbkToQString(StripActiveHtml(CString(html))));
  b->verticalScrollBar()->setValue(0);
}

CString CTextBrowser::GetPlainText() const {
  SafeBrowser* b = BrowserOf(this);
  return b == nullptr ? CString() : QStringToGbk(b->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

CString CTextBrowser::LastOpenedLink() const {
  SafeBrowser* b = BrowserOf(this);
  return b == nullptr ? CString() : QStringToGbk(b->property("shuohe_opened").toString());
}
