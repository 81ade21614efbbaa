#pragma once
// A static text label that acts as a link: it draws its text in the link colour (the visited
// colour after a successful open, the hover colour while the pointer is over it), shows a hand
// cursor and a tool tip with its address, and opens the address in the default browser when
// clicked. A failed open beeps and explains itself in a message box.
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/Desktop.h"
#include "ui/HyperLinkRules.h"

class CHyperLink : public QLabel {
  Q_OBJECT

 public:
  using Color = hyperlink::Color;

  // desktop opens the address and beeps; none means the Qt desktop.
  explicit CHyperLink(QWidget* parent = nullptr, Desktop* desktop = nullptr);
  ~CHyperLink() override;

  // Makes the label a link, once its text, font and place are set: an empty address becomes the
  // label's text (and an empty text the address), the font takes the underline, the label is
  // fitted to its text, and the hand cursor and the tool tip are set up. Until then the setters
  // below only store their values.
  void AttachToLabel();
  bool IsAttached() const { return attached_; }

  // The address opened by a click. It does not change the label's text; the label is refitted
  // to its text and the tool tip shows the new address.
  Q_INVOKABLE void SetLinkAddress(const QString& address);
  QString GetLinkAddress() const { return m_address; }

  // hover kSystemHighlight means the system's highlight colour, read now.
  void SetLinkColors(Color link, Color visited, Color hover = hyperlink::kSystemHighlight);
  Color GetLinkColor() const { return m_linkColor; }
  Color GetVisitedColor() const { return m_visitedColor; }
  Color GetHoverColor() const { return m_hoverColor; }

  void MarkVisited(int visited);
  int IsVisited() const { return m_visited; }
  int IsHovering() const { return m_hover; }

  // The cursor shown over the label; none loads the hand cursor.
  void SetHandCursor(const std::optional<QCursor>& cursor);
  std::optional<QCursor> GetHandCursor() const { return m_handCursor; }

  void SetUnderlined(int underline);
  Q_INVOKABLE void SetUnderlined(bool underline) { SetUnderlined(underline ? 1 : 0); }
  int IsUnderlined() const { return m_underline; }

  void SetFitToText(int fit);
  int GetFitToText() const { return m_fitToText; }

  // Opens address as a web address; done learns the result (above 32 is success, else one of
  // the codes whose texts the failure message knows) and the opener's reason. An address that is
  // no web address is refused at once.
  void OpenLink(const QString& address, const Desktop::Done& done);

  // The colour in which the text is drawn now.
  Color TextColor() const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  // The click: open, then, once the opener has answered, mark visited or beep and explain.
  void OnClicked();
  void OnOpened(int result, const std::string& address, const std::string& reason);
  // The modal message box for a failed open: its result code, and the message, which names the
  // address and the reason.
  virtual void ShowOpenError(int code, const std::string& message);

 private:
  Desktop& desktop();
  void FitToText();
  void LoadHandCursor();
  void ApplyFont();
  void ApplyColor();
  void EnterHover();
  void LeaveHover();

  Color m_linkColor = hyperlink::kLinkColor;
  Color m_visitedColor = hyperlink::kVisitedColor;
  Color m_hoverColor;
  int m_hover = 0;
  int m_visited = 0;
  int m_underline = 1;
  int m_fitToText = 1;
  QString m_address;
  QFont m_font;
  std::optional<QCursor> m_handCursor;
  bool attached_ = false;
  Desktop* desktop_;
  std::unique_ptr<Desktop> ownDesktop_;
};
