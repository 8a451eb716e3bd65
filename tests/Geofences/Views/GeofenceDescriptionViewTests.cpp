// The description page with its logic: how a description opens (rendered, as text, in the
// editor), edit and save, what the opener hears and when, and the editor's Return.
#include "Commons/Views/ViewsTestSupport.hpp"
#include "Geofences/GeofenceDescriptionPresenter.hpp"
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtText.hpp"

#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Writes both outputs as text into one list, so a test can compare their order and content at
// once. An empty geofence or group is written as "none".
struct Heard final : GeofenceEditableDescriptionModuleOutput {
    // Borrowed from the fixture and null until open sets it; both methods below use it without a
    // check.
    std::vector<std::string>* calls = nullptr;
    void descriptionDidChange(const NameValueViewModel& model, const std::optional<Geofence>& geofence) override
    {
        calls->push_back("geofence " + (geofence ? geofence->name : std::string("none")) + ": " + model.value);
    }
    void descriptionDidChange(const NameValueViewModel& model, const std::optional<GeofenceGroup>& group) override
    {
        calls->push_back("group " + (group ? group->name : std::string("none")) + ": " + model.value);
    }
};

class GeofenceDescriptionPage : public ::testing::Test {
protected:
    // Builds a new presenter, output and page, ties them together and shows the page; a second
    // call in the same test replaces all three. The ASSERT at the end leaves only this method, so
    // the calling test would still run on after a failure.
    void open(const std::string& description, bool openEditable = false)
    {
        test::setUpViews();
        // The subject names a geofence and no group, which is why the header's title is "Depot"
        // and the group output later reports "none".
        GeofenceEditableDescriptionSubject subject;
        subject.model = {"Description", "Write a description here", description};
        subject.geofence = Geofence("Depot", 7, 1000);
        subject.openEditable = openEditable;
        // The two callbacks turn HTML into plain text, with a failed conversion read as an empty
        // string, and note the close in the same list as the outputs. That shared list is what
        // lets a test see that the close comes last.
        presenter = std::make_shared<GeofenceEditableDescriptionPresenter>(
            std::move(subject), [](const std::string& html) { return htmlToString(html).value_or(""); },
            [this] { calls.push_back("close"); });
        heard = std::make_shared<Heard>();
        heard->calls = &calls;
        presenter->moduleOutput = heard;
        page = std::make_shared<GeofenceEditableDescriptionViewController>(texts);
        page->openUrl = [this](const QUrl& url) { opened.push_back(url.toString()); };
        presenter->view = page->weakAs<GeofenceEditableDescriptionViewInput>();
        page->output = presenter;
        page->view()->resize(800, 600);
        // The window has to be really shown: isVisible() is false for a child of a hidden window,
        // and the three helpers below rest on it.
        page->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page->view()));
    }
    bool saveShown() const { return page->header()->saveButton->isVisible(); }
    bool editShown() const { return page->header()->editButton->isVisible(); }
    // A visible editor that is read-only does not count as editing.
    bool editing() const { return page->editor()->isVisible() && !page->editor()->isReadOnly(); }
    // Whether some run of the rendered page is bold.
    bool pageHasBold() const
    {
        // Goes through the runs of text in each block and stops at the first one that is bold or
        // heavier; an empty document gives false.
        for (QTextBlock block = page->page()->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                    return true;
        return false;
    }

    // Declared before page, so it is destroyed after the page that was built with it.
    const Localization texts{Localization::defaultStringsFolder(), "en"};
    std::shared_ptr<GeofenceEditableDescriptionPresenter> presenter;
    std::shared_ptr<Heard> heard;
    std::shared_ptr<GeofenceEditableDescriptionViewController> page;
    // Filled by the close callback and by Heard, in the order the notices arrive.
    std::vector<std::string> calls;
    std::vector<QString> opened;
};

TEST_F(GeofenceDescriptionPage, EachDescriptionOpensAsItsKindAsks)
{
    struct Case {
        const char* description;
        bool openEditable;
        bool rendered; // the page shows mark-up
        bool editable;
        QString shown; // the page's or the editor's plain text
    };
    // The second row shows that an empty description opens in the editor even when openEditable is
    // false; the last shows the flag doing the same for a text that is not empty.
    const Case cases[] = {
        {"Gate code 4411", false, false, false, "Gate code 4411"},
        {"", false, false, true, ""},
        // Escaped mark-up reads as real tags: rendered, a bold word.
        {"&lt;b&gt;Bold&lt;/b&gt; word", false, true, false, "Bold word"},
        // Real tags read down to the bare word: the text shows as it was typed.
        {"<b>Bold</b> word", false, false, false, "<b>Bold</b> word"},
        {"speed < 60", false, false, false, "speed < 60"},
        // An editor opens the page ready to type.
        {"Gate code 4411", true, false, true, "Gate code 4411"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The rows share one fixture, so notices from an earlier row must go before the check for
        // an empty list at the end.
        calls.clear();
        open(c.description, c.openEditable);
        EXPECT_EQ(page->header()->titleLabel->text(), QStringLiteral("Depot"));
        EXPECT_EQ(presenter->containsHTML(), c.rendered);
        EXPECT_EQ(editing(), c.editable);
        // Exactly one of the page and the editor is visible, and the next check reads its text
        // from that one.
        EXPECT_EQ(page->page()->isVisible(), !c.editable);
        EXPECT_EQ(c.editable ? page->editor()->toPlainText() : page->page()->toPlainText(), c.shown);
        // This works because the only rendered row has a bold word. A new row with mark-up but
        // nothing bold would fail here.
        EXPECT_EQ(pageHasBold(), c.rendered);
        // Save and edit are never shown together: save belongs to the editor, edit to the page.
        EXPECT_EQ(saveShown(), c.editable);
        EXPECT_EQ(editShown(), !c.editable);
        if (c.editable) {
            EXPECT_EQ(page->editor()->placeholderText(), QStringLiteral("Write a description here"));
        }
        // Opening a page, even straight in the editor, sends no change and no close.
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(GeofenceDescriptionPage, EditShowsTheRealTagsAndSaveFollowsTheChange)
{
    open("&lt;b&gt;Bold&lt;/b&gt; word");
    QTest::mouseClick(page->header()->editButton, Qt::LeftButton);
    ASSERT_TRUE(editing());
    EXPECT_FALSE(page->page()->isVisible());
    // The editor gets the text with its escapes resolved, so it already differs from the stored
    // one, "&lt;b&gt;Bold&lt;/b&gt; word". Save stays hidden all the same, so it has to react to a
    // change and not merely compare the texts on opening.
    EXPECT_EQ(page->editor()->toPlainText(), QStringLiteral("<b>Bold</b> word"));
    EXPECT_FALSE(editShown());
    EXPECT_FALSE(saveShown()) << "save waits for the first change";

    // Back to the saved text hides save again: the saved text is the stored (escaped) one.
    QTest::keyClicks(page->editor(), QStringLiteral("!"));
    EXPECT_TRUE(saveShown());
    page->editor()->setPlainText(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; word"));
    EXPECT_FALSE(saveShown());
    page->editor()->setPlainText(QStringLiteral("<b>Bold</b> words"));
    // One letter more than the text the editor opened with, and different from the stored text
    // too, so save is back before the shortcut is used.
    EXPECT_TRUE(saveShown());

    // Ctrl+S: the geofence's output, the group's, then the close.
    QTest::keySequence(page->editor(), QKeySequence::Save);
    // Both outputs are called though the subject has only a geofence; the group one comes with an
    // empty optional. They carry the editor's text with its real tags, not escaped again.
    EXPECT_EQ(calls, (std::vector<std::string>{"geofence Depot: <b>Bold</b> words", "group none: <b>Bold</b> words",
                                               "close"}));
}

TEST_F(GeofenceDescriptionPage, BackAndEscapeCloseAndTellNobody)
{
    open("Gate code 4411");
    // The close callback only adds a line to the list, so the page stays up and the same test can
    // go on to edit and Escape.
    QTest::mouseClick(page->header()->backButton, Qt::LeftButton);
    QTest::mouseClick(page->header()->editButton, Qt::LeftButton);
    QTest::keyClicks(page->editor(), QStringLiteral(" changed"));
    QTest::keyClick(page->editor(), Qt::Key_Escape);
    // Two closes and no "geofence" line: the typed text is dropped without a word to the output.
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "close"}));
}

TEST_F(GeofenceDescriptionPage, ReturnEndsEditingAndPastedLineBreaksStay)
{
    open("", true);
    QTest::keyClicks(page->editor(), QStringLiteral("Gate"));
    EXPECT_TRUE(page->editor()->placeholderText().size() > 0);
    QTest::keyClick(page->editor(), Qt::Key_Return);
    EXPECT_EQ(page->editor()->toPlainText(), QStringLiteral("Gate")) << "Return types no line break";
    EXPECT_FALSE(page->editor()->hasFocus()) << "Return ends editing";
    // Return took the focus away, so it is given back before more text goes in.
    page->editor()->setFocus();
    // insertPlainText writes at the cursor, so the cursor is moved behind "Gate" first.
    page->editor()->moveCursor(QTextCursor::End);
    // The line breaks arrive as text and not as key presses, so the rule for Return does not touch
    // them.
    page->editor()->insertPlainText(QStringLiteral("\ncode\n4411"));
    EXPECT_EQ(page->editor()->toPlainText(), QStringLiteral("Gate\ncode\n4411"));
    QTest::mouseClick(page->header()->saveButton, Qt::LeftButton);
    // Only the first notice is compared, as the full order is checked in the save test above.
    EXPECT_EQ(calls.front(), "geofence Depot: Gate\ncode\n4411");
}

TEST(GeofenceDescriptionLinks, OnlyWebMailAndPhoneOpenAndMailOnlyFromMarkUp)
{
    struct Case {
        const char* url;
        bool fromMarkup;
        bool opens;
    };
    // The two mailto rows differ only in fromMarkup, so they are the ones that show what the flag
    // changes. The last three schemes stay shut even with the flag on.
    const Case cases[] = {
        {"https://example.org/gate", false, true},
        {"http://example.org", true, true},
        {"tel:+15550100", false, true},
        {"mailto:desk@example.org", true, true},
        {"mailto:desk@example.org", false, false},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"ftp://example.org/x", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opensDescriptionLink(QUrl(QString::fromLatin1(c.url)), c.fromMarkup), c.opens) << c.url;
    // A text's web address and phone number become links; its mark-up stays text.
    const QString html = descriptionTextHtml("<i>call</i> +1 555 0100 or https://example.org/x");
    // Typed tags must come out escaped, since the result is itself HTML and would otherwise show
    // "call" in italics.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;call&lt;/i&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/x\"")));
}

} // namespace
} // namespace fleet
