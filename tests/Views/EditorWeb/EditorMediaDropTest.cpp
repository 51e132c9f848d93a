#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Media/MediaStore.h"
#include "tests/Views/RealDrag.h"
#include "tests/support/EventLoopWait.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

// A small window that starts a real drag of the given files once the pointer pulls on it, as the
// file manager does.
class FileDragSource : public QWidget {
public:
    explicit FileDragSource(QWidget *parent) : QWidget(parent) { setFixedSize(120, 120); }
    QList<QUrl> files;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        m_from = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed || m_dragging || (event->position().toPoint() - m_from).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(files);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        m_pressed = m_dragging = false;
    }

private:
    QPoint m_from;
    bool m_pressed = false;
    bool m_dragging = false;
};

struct DropBed {
    QTemporaryDir files;
    QTemporaryDir media;
    QString mediaBefore = MediaStore::folder().get();
    QWidget window;
    FileDragSource *source = new FileDragSource(&window);
    VeskEditor *editor = nullptr;

    DropBed()
    {
        MediaStore::folder().set(media.path());
        EditorServices services = VeskEditor::standardServices();
        services.uploads = nullptr;
        editor = new VeskEditor(&window, services);
        auto *row = new QHBoxLayout(&window);
        row->addWidget(source, 0, Qt::AlignTop);
        row->addWidget(editor, 1);
        window.resize(760, 420);
        EditorInputs inputs;
        inputs.markdown = QStringLiteral("First line\n\nSecond line");
        inputs.documentID = QStringLiteral("note-1");
        inputs.allowsRemoteRequests = true;
        inputs.onCommit = [](QString, QString) {};
        editor->setInputs(inputs, EditorEnvironment{});
        window.show();
    }
    ~DropBed() { MediaStore::folder().set(mediaBefore); }

    QUrl file(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        return QUrl::fromLocalFile(path);
    }
    bool ready()
    {
        return waitUntil([&] { return editor->coordinator()->ready() && editor->coordinator()->generation() >= 1; }, 30000);
    }
    QString pageText()
    {
        return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString();
    }
    // Where the page draws the start of its n-th paragraph, in the view's coordinates.
    QPoint paragraph(int n)
    {
        const QVariantList at = runTask(editor->webView()->pageView()->evaluateAwaited(
                                            QStringLiteral("(() => { const r = document.querySelectorAll('.ProseMirror p')[%1]"
                                                           ".getBoundingClientRect(); return [r.left + 12, r.top + r.height / 2]; })()")
                                                .arg(n)))
                                    .toList();
        return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint();
    }
    // Pulls the files from a window beside the editor and lets go over `at` in the editor's view.
    bool dropOnEditor(const QList<QUrl> &urls, QPoint at)
    {
        source->files = urls;
        QWidget *target = editor->webView()->focusProxy() ? editor->webView()->focusProxy() : editor->webView();
        return dragFrom(source, QPoint(60, 60), [&] {
            hover(target, at - QPoint(2, 2));
            hover(target, at);
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        });
    }
};

// A PDF pulled from another window onto the second paragraph goes into the note there as its
// media link (the caret follows the drop point); the page takes typing after the drop it never
// saw end; a JPEG is left to the page and never becomes a media link.
TEST(EditorMediaDrop, APdfDroppedOnTheEditorIsEmbeddedWhereItFalls)
{
    if (!runsWithDragSession())
        return;
    DropBed bed;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bed.window));
    ASSERT_TRUE(bed.ready());
    const QPoint second = bed.paragraph(1);
    ASSERT_FALSE(second.isNull());
    const QUrl pdf = bed.file(QStringLiteral("Minutes.pdf"), QByteArrayLiteral("%PDF-1.4\n%%EOF\n"));
    ASSERT_TRUE(bed.dropOnEditor({pdf}, second));
    ASSERT_TRUE(waitUntil([&] { return bed.pageText().contains(QStringLiteral("ostrel-media://")); }, 10000)) << bed.pageText().toStdString();
    const QString dropped = bed.pageText();
    const qsizetype link = dropped.indexOf(QStringLiteral("[Minutes.pdf](ostrel-media://"));
    ASSERT_GE(link, 0) << dropped.toStdString();
    // In the second paragraph, where it fell; the first is untouched.
    EXPECT_TRUE(dropped.startsWith(QStringLiteral("First line\n\n"))) << dropped.toStdString();
    EXPECT_GT(link, dropped.indexOf(QStringLiteral("\n\n"))) << dropped.toStdString();

    QWidget *page = bed.editor->webView()->focusProxy();
    QTest::mouseClick(page, Qt::LeftButton, {}, bed.paragraph(0));
    QTest::keyClicks(page, QStringLiteral("zq"));
    EXPECT_TRUE(waitUntil([&] { return bed.pageText().contains(QStringLiteral("zq")); }, 5000)) << bed.pageText().toStdString();

    const QUrl jpeg = bed.file(QStringLiteral("Photo.jpg"), QByteArrayLiteral("\xff\xd8\xff\xe0"));
    ASSERT_TRUE(bed.dropOnEditor({jpeg}, bed.paragraph(0)));
    QTest::qWait(500);
    EXPECT_EQ(bed.pageText().count(QStringLiteral("ostrel-media://")), 1) << bed.pageText().toStdString();
    EXPECT_FALSE(bed.pageText().contains(QStringLiteral("Photo.jpg"))) << bed.pageText().toStdString();
}

} // namespace
} // namespace ostrel::test
