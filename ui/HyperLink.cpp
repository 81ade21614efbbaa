#include "ui/HyperLink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <string>

#include "app/Desktop.h"
#include "config/ExeDir.h"
#include "ui/QtDesktop.h"

namespace {

using hyperlink::Color;

Color SystemHighlight() {
  const QColor c = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  return hyperlink::Rgb(c.red(), c.green(), c.blue());
}

QColor ToQColor(Color c) { return QColor(hyperlink::Red(c), hyperlink::Green(c), hyperlink::Blue(c)); }

}  // namespace

CHyperLink::CHyperLink(QWidget* parent, Desktop* desktop)
    : QLabel(parent), m_hoverColor(SystemHighlight()), desktop_(desktop) {}

CHyperLink::~CHyperLink() = default;

Desktop& CHyperLink::desktop() {
  if (desktop_ == nullptr) {
    ownDesktop_ = std::make_unique<ui::QtDesktop>();
    desktop_ = ownDesktop_.get();
  }
  return *desktop_;
}

void CHyperLink::AttachToLabel() {
  if (attached_) return;
  attached_ = true;
  // The label hears every pointer move over it, not only those with a button held.
  setMouseTracking(true);
  if (m_address.isEmpty()) m_address = text();
  if (text().isEmpty()) setText(m_address);
  ApplyFont();
  FitToText();
  LoadHandCursor();
  if (m_handCursor) setCursor(*m_handCursor);
  // Qt shows the tip over the whole label, wherever later fits put it.
  setToolTip(m_address);
  ApplyColor();
}

void CHyperLink::SetLinkAddress(const QString& address) {
  m_address = address;
  if (!attached_) return;
  FitToText();
  setToolTip(address);
}

void CHyperLink::SetLinkColors(Color link, Color visited, Color hover) {
  m_linkColor = link;
  m_visitedColor = visited;
  m_hoverColor = hover == hyperlink::kSystemHighlight ? SystemHighlight() : hover;
  if (attached_) ApplyColor();
}

void CHyperLink::MarkVisited(int visited) {
  m_visited = visited;
  if (attached_) ApplyColor();
}

void CHyperLink::SetHandCursor(const std::optional<QCursor>& cursor) {
  m_handCursor = cursor;
  if (!m_handCursor) LoadHandCursor();
  if (!attached_) return;
  if (m_handCursor) setCursor(*m_handCursor);
  else unsetCursor();
}

void CHyperLink::LoadHandCursor() {
  if (!m_handCursor) m_handCursor = QCursor(Qt::PointingHandCursor);
}

void CHyperLink::SetUnderlined(int underline) {
  m_underline = underline;
  if (attached_) ApplyFont();
}

void CHyperLink::SetFitToText(int fit) {
  m_fitToText = fit;
  if (attached_) FitToText();
}

void CHyperLink::ApplyFont() {
  m_font = font();
  m_font.setUnderline(m_underline != 0);
  setFont(m_font);
  update();
}

CHyperLink::Color CHyperLink::TextColor() const {
  return hyperlink::TextColor(m_hover != 0, m_visited != 0, m_linkColor, m_visitedColor, m_hoverColor);
}

void CHyperLink::ApplyColor() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, ToQColor(TextColor()));
  setPalette(p);
  // The parent's background shows through: the label paints no background of its own.
  setAutoFillBackground(false);
  if (isVisible()) repaint();
}

void CHyperLink::FitToText() {
  if (!attached_ || !m_fitToText) return;
  const QSize size = QFontMetrics(m_font).size(Qt::TextSingleLine, text());
  const Qt::Alignment a = alignment();
  setGeometry(hyperlink::FitRect(geometry(), size, (a & Qt::AlignHCenter) != 0,
                                 (a & Qt::AlignRight) != 0, (a & Qt::AlignVCenter) != 0));
}

void CHyperLink::EnterHover() {
  m_hover = 1;
  ApplyColor();
}

void CHyperLink::LeaveHover() {
  m_hover = 0;
  ApplyColor();
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  if (!attached_) return;
  // Once hovering, the label keeps the hover colour until the pointer leaves its rectangle.
  if (!m_hover) EnterHover();
  else if (!rect().contains(event->position().toPoint())) LeaveHover();
}

void CHyperLink::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (m_hover) LeaveHover();
}

void CHyperLink::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  if (m_hover) LeaveHover();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (attached_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    OnClicked();
}

void CHyperLink::OpenLink(const QString& address, const Desktop::Done& done) {
  std::string url;
  if (!hyperlink::ToWebAddress(address.toStdString(), url)) {
    done(Desktop::kRefused, std::string());
    return;
  }
  // The desktop's answer stands: without a registry of document classes there is no other
  // browser to fall back on.
  desktop().OpenUrl(url, done);
}

void CHyperLink::OnClicked() {
  // The message names the web address that was opened, or the label's address when it is none.
  const std::string address = m_address.toStdString();
  std::string named;
  if (!hyperlink::ToWebAddress(address, named)) named = address;
  // The answer may come after the label has gone (the opener ends later).
  const QPointer<CHyperLink> self(this);
  OpenLink(m_address, [self, named](int result, const std::string& reason) {
    if (self) self->OnOpened(result, named, reason);
  });
}

void CHyperLink::OnOpened(int result, const std::string& address, const std::string& reason) {
  m_visited = Desktop::Succeeded(result) ? 1 : 0;
  if (m_visited) {
    MarkVisited(1);
    return;
  }
  // A failed open clears the visited mark; the colour follows with the next repaint.
  desktop().Beep();
  ShowOpenError(result, hyperlink::OpenErrorMessage(result, address, reason));
}

void CHyperLink::ShowOpenError(int, const std::string& message) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(GetAppName()),
                  QString::fromStdString(message), QMessageBox::Ok, window());
  box.exec();
}
