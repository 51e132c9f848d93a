#pragma once

// What a page shows when it has nothing to list or is still loading: an optional symbol or a
// small progress indicator, a title, an optional body and optional action buttons, centred.
// A load that ends within a quarter second never shows the indicator.

#include "OstrelKit/Strings/QuietStateContent.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <vector>

class QLabel;
class QHBoxLayout;

namespace ostrel {

class DelayedProgressView;

class QuietStateView : public QWidget {
    Q_OBJECT
public:
    enum class Placement { detail, compact, inline_ };

    QuietStateView(QuietStateContent content, QString symbol, Placement placement, bool loading,
                   QWidget *parent = nullptr);

    void setContent(const QuietStateContent &content);
    void setSymbol(const QString &symbol);
    void setLoading(bool loading);
    // The buttons under the texts; the view marks them as standing in a quiet state.
    void addAction(QWidget *action);

    bool loading() const { return m_loading; }
    bool loadingVisible() const { return m_loadingVisible; }
    Placement placement() const { return m_placement; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    bool showsSymbol() const;
    bool showsProgress() const;
    const QString &symbol() const { return m_symbol; }

    static constexpr int kMaxWidth = 380;
    static constexpr int kPadding = 24;
    static constexpr int kLoadingGraceMs = 250;
    // The environment key the actions read: the one the button styles look up
    // (Environment::quietStateAction), or the buttons never know they stand in a quiet state.
    static constexpr auto kQuietStateAction = "ostrel.quietStateAction";

    // A compact or inline state asks for the height its wrapped texts need at its width.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // The indicator may show only after a further quarter second.
    void restartLoading();

    QuietStateContent m_content;
    QString m_symbol;
    Placement m_placement;
    bool m_loading = false;
    bool m_loadingVisible = false;
    QTimer m_grace;
    QWidget *m_stack = nullptr;
    QLabel *m_icon = nullptr;
    DelayedProgressView *m_progress = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
};

} // namespace ostrel
