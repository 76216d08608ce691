// Who gets the keys a person types, under the window manager: a popover
// with a field, a sheet and the preferences take the keyboard when they
// open and give it back when they close.
#include "../PlatformWindows/RealWindowSupport.h"
#include "../PlatformWindows/WindowManagerSupport.h"

#include "AlertRequest.h"
#include "Event.h"
#include "MessageBoxAlertPresenter.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "Popover.h"
#include "Preferences.h"
#include "Screen.h"
#include "TextField.h"
#include "TimezoneSearchView.h"
#include "VRLPopover.h"
#include "View.h"
#include "Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>

#include <cmath>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <memory>

using namespace RealWindows;

namespace {

// Keys as the server delivers them: to the window holding the focus.
void typeIntoFocus(const QString& text)
{
    // Each character is a press and a release with key code 0 and the character as text; the focus
    // window is read again for each one, since typing may move it, and an ASSERT here leaves the
    // rest unsent.
    for (const QChar character : text) {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_NE(focus, nullptr) << "no window of ours has the keyboard";
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QGuiApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QGuiApplication::sendEvent(focus, &release);
    }
}

// A list that takes every key, as the task list does.
class KeyEater : public View {
public:
    explicit KeyEater(const QRectF& frame, QWidget* parent = nullptr) : View(frame, parent)
    {
        setAcceptsFirstResponder(true);
    }
    void keyDown(const Event&) override { ++eaten; }
    int eaten = 0;
};

// A key as the server delivers it: to the window holding the focus.
void pressInFocus(Qt::Key key)
{
    // Unlike typeIntoFocus, a named key with no text, pressed and released in the window that has
    // the focus.
    QWindow* focus = QGuiApplication::focusWindow();
    ASSERT_NE(focus, nullptr) << "no window of ours has the keyboard";
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QGuiApplication::sendEvent(focus, &event);
    }
}

// Fixture: needs a running window manager, then opens a 420×320 titled, closable main window
// holding an anchor view for popovers and a text field, waits until it is key with the focus, and
// puts the focus in the field.
class KeyboardFocusOnScreen : public RealWindowTest {
protected:
    void SetUp() override
    {
        RealWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_FALSE(WindowManager::name().isEmpty()) << "run under scripts/with-display.sh";
        main = std::make_unique<Window>(QRectF(200, 200, 420, 320), TitledWindowMask | ClosableWindowMask);
        main->setBackgroundBrush(QColor(12, 34, 83));
        anchor = new View(QRectF(40, 40, 60, 30), main->contentView());
        mainField = new TextField(QRectF(40, 120, 200, 22), main->contentView());
        main->makeKeyAndOrderFront();
        ASSERT_TRUE(waitUntil([&] { return main->isKeyWindow() && focusIn(main.get()); }));
        mainField->editor()->setFocus();
    }
    void TearDown() override
    {
        main.reset();
        RealWindowTest::TearDown();
    }

    std::unique_ptr<Window> main;
    // Raw pointers to children of main's content view; every popover in these tests is shown
    // against this view.
    View* anchor = nullptr;
    TextField* mainField = nullptr;
};

}  // namespace

TEST_F(KeyboardFocusOnScreen, APopoverWithAFieldTakesTheKeysAndGivesThemBack)
{
    struct Case {
        const char* name;
        bool withField;
    };
    // With a field the popover must take the keyboard, and the window manager's active window
    // becomes the popover's; with only a label it must leave the keys in the main window.
    for (const Case c : {Case{"with a field", true}, Case{"with only a label", false}}) {
        SCOPED_TRACE(c.name);
        Popover popover;
        auto* content = new View(QRectF(0, 0, 220, 80));
        TextField* field = nullptr;
        if (c.withField) field = new TextField(QRectF(10, 10, 200, 22), content);
        else TextField::labelWithString(QStringLiteral("Nothing to type"), QRectF(10, 10, 200, 22), content);
        popover.setContentView(content);
        popover.showRelativeToRect(QRectF(), anchor, RectEdge::MaxX);
        ASSERT_TRUE(popover.isShown());
        ASSERT_TRUE(waitUntil([&] { return popover.window()->isVisible(); }));

        if (c.withField) {
            EXPECT_TRUE(waitUntil([&] { return focusIn(popover.window()); }));
            EXPECT_TRUE(waitUntil([&] {
                return WindowManager::activeWindow() == popover.window()->windowHandle()->winId();
            }));
            typeIntoFocus(QStringLiteral("Lunch"));
            EXPECT_EQ(field->stringValue(), QStringLiteral("Lunch"));
            EXPECT_EQ(mainField->stringValue(), QString());
            EXPECT_TRUE(main->isKeyWindow()) << "the popover is part of its window";
        } else {
            // Nothing is awaited here, so a fixed 200 ms passes to let any wrong focus move happen
            // first.
            QElapsedTimer settle;
            settle.start();
            waitUntil([&] { return settle.elapsed() > 200; });
            EXPECT_TRUE(focusIn(main.get())) << "nothing to type into: the keys stay";
        }

        // After closing, a typed "x" must land in the main field; clearing it keeps the next
        // case's comparison exact.
        popover.close();
        EXPECT_TRUE(waitUntil([&] { return focusIn(main.get()); })) << "given back on closing";
        typeIntoFocus(QStringLiteral("x"));
        EXPECT_EQ(mainField->stringValue(), QStringLiteral("x"));
        mainField->setStringValue(QString());
    }
}

TEST_F(KeyboardFocusOnScreen, ASheetTakesTheKeysAndGivesThemBack)
{
    // The sheet is borderless and the focus is moved into its field explicitly once the sheet
    // holds the keyboard.
    auto sheet = std::make_unique<Window>(QRectF(0, 0, 300, 120), BorderlessWindowMask);
    auto* field = new TextField(QRectF(20, 50, 260, 22), sheet->contentView());
    main->beginSheet(sheet.get());
    ASSERT_TRUE(waitUntil([&] { return focusIn(sheet.get()); }));
    field->editor()->setFocus();
    typeIntoFocus(QStringLiteral("Backup"));
    EXPECT_EQ(field->stringValue(), QStringLiteral("Backup"));
    EXPECT_TRUE(main->isKeyWindow()) << "a sheet is part of its window";

    // endSheet must hand the keys back: "y" goes to the main field.
    main->endSheet(sheet.get());
    EXPECT_TRUE(waitUntil([&] { return focusIn(main.get()); }));
    typeIntoFocus(QStringLiteral("y"));
    EXPECT_EQ(mainField->stringValue(), QStringLiteral("y"));
}

TEST_F(KeyboardFocusOnScreen, ThePreferencesOpenCentredWithTheKeysAndTheTitleBarGivesThemBack)
{
    Preferences preferences;
    preferences.makeKeyAndOrderFront();
    ASSERT_TRUE(shownOnScreen(preferences));
    EXPECT_TRUE(waitUntil([&] { return focusIn(&preferences); }));
    EXPECT_TRUE(waitUntil([&] {
        return WindowManager::activeWindow() == preferences.windowHandle()->winId();
    }));
    // Centred across the screen, in its upper part: a third of the room
    // above the window, two thirds below.
    const QRectF screen = Screen::mainFrame();
    EXPECT_NEAR(preferences.frame().center().x(), screen.center().x(), 1);
    // frame().y() must be two thirds of the screen height less 600, rounded; on a 1080-high
    // screen, (1080 − 600) × 2 / 3 = 320, within one pixel.
    EXPECT_NEAR(preferences.frame().y(), std::round((screen.height() - 600) * 2 / 3), 1);
    EXPECT_TRUE(waitUntil([&] { return WindowManager::workArea().contains(preferences.frameGeometry()); }));

    // Closing through the window manager, as the title bar's button does, must hide the
    // preferences and give the keys back to main.
    WindowManager::askToClose(preferences.windowHandle());
    EXPECT_TRUE(waitUntil([&] { return !preferences.isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return focusIn(main.get()); }));
}

// Where the keyboard lands as windows, popovers and alerts open and close:
// one that opens takes it, one that closes gives it back to the field that
// had it, and Escape closes whatever is on top, a list that takes every key
// under the focus or not.
TEST_F(KeyboardFocusOnScreen, TheKeyboardGoesToWhatOpensAndBackToTheFieldOnClosing)
{
    enum class Step {
        AlertOverMainField,
        AlertOverPopoverField,
        EscapeOverKeyEatingList,
        EscapeInKeyEatingPopover,
        NewPageInShownPopover,
        CompletionList,
        FieldPressedAsZoneListCloses,
        FieldPressedWithZoneListOpen
    };
    const struct {
        const char* name;
        Step step;
    } cases[] = {
        {"an alert takes the keyboard and gives it back to the window's field", Step::AlertOverMainField},
        {"an alert gives the keyboard back to the popover's field it came from", Step::AlertOverPopoverField},
        {"Escape closes a popover while a list that takes every key has the keyboard", Step::EscapeOverKeyEatingList},
        {"Escape closes a popover whose own list has the keyboard", Step::EscapeInKeyEatingPopover},
        {"a page put in a shown popover takes the keyboard for its field", Step::NewPageInShownPopover},
        {"a field's completion list keeps its window key", Step::CompletionList},
        {"a field pressed while a picked zone's list fades out keeps the keys", Step::FieldPressedAsZoneListCloses},
        {"a field pressed while the zone list is open keeps the keys", Step::FieldPressedWithZoneListOpen},
    };
    // One real message box presenter and one key-eating list in the main window serve every case;
    // the list stays for all of them.
    MessageBoxAlertPresenter alerts;
    auto* list = new KeyEater(QRectF(260, 40, 120, 60), main->contentView());
    list->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same place: main key and the focus in its field.
        main->makeKeyAndOrderFront();
        mainField->editor()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return focusIn(main.get()); }));
        Popover popover;
        auto* content = new View(QRectF(0, 0, 220, 80));
        TextField* popoverField = nullptr;
        KeyEater* popoverList = nullptr;
        if (c.step == Step::AlertOverPopoverField) popoverField = new TextField(QRectF(10, 10, 200, 22), content);
        if (c.step == Step::EscapeInKeyEatingPopover) popoverList = new KeyEater(QRectF(10, 10, 200, 60), content);
        if (c.step == Step::EscapeOverKeyEatingList || c.step == Step::NewPageInShownPopover)
            TextField::labelWithString(QStringLiteral("A tip"), QRectF(10, 10, 200, 22), content);
        // Only the alert over the main field, the completion list and both zone-list steps run
        // without a popover; their content view has no parent, so it is deleted here.
        const bool withPopover = c.step != Step::AlertOverMainField && c.step != Step::CompletionList
                                 && c.step != Step::FieldPressedAsZoneListCloses
                                 && c.step != Step::FieldPressedWithZoneListOpen;
        if (withPopover) {
            popover.setContentView(content);
            popover.showRelativeToRect(QRectF(), anchor, RectEdge::MaxX);
            ASSERT_TRUE(waitUntil([&] { return popover.window()->isVisible(); }));
        } else {
            delete content;
        }
        switch (c.step) {
        case Step::AlertOverMainField:
        case Step::AlertOverPopoverField: {
            // The field that should get the keys back: the popover's when it has one, otherwise
            // the main window's.
            QWidget* field = popoverField ? static_cast<QWidget*>(popoverField->editor()) : mainField->editor();
            if (popoverField) {
                ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
            }
            bool alertHadTheKeys = false;
            // The alert's Escape, as a person presses it once it shows.
            QTimer look;
            look.setInterval(50);
            QObject::connect(&look, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible() || !focusIn(box)) return;
                alertHadTheKeys = true;
                pressInFocus(Qt::Key_Escape);
            });
            look.start();
            AlertRequest request;
            request.messageText = QStringLiteral("Too long to paste");
            request.addButtonWithTitle(QStringLiteral("OK"));
            alerts.runModal(request);
            look.stop();
            EXPECT_TRUE(alertHadTheKeys);
            EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << "back in the field";
            if (popoverField) {
                EXPECT_TRUE(popover.isShown());
            }
            break;
        }
        // With main's key-eating list focused under a popover showing only a label, Escape must
        // still close the popover and the focus must stay on the list.
        case Step::EscapeOverKeyEatingList:
            list->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list; }));
            pressInFocus(Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !popover.isShown(); }));
            EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list; }));
            break;
        // The popover's own list takes the focus on opening; Escape closes it and the keys return
        // to main.
        case Step::EscapeInKeyEatingPopover:
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == popoverList; }));
            pressInFocus(Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !popover.isShown(); }));
            EXPECT_TRUE(waitUntil([&] { return focusIn(main.get()); }));
            break;
        case Step::CompletionList: {
            // As a file panel's name field offers the folder's files.
            QCompleter completer(QStringList{QStringLiteral("backup-1"), QStringLiteral("backup-2")});
            mainField->editor()->setCompleter(&completer);
            typeIntoFocus(QStringLiteral("b"));
            ASSERT_TRUE(waitUntil([&] { return completer.popup()->isVisible(); }));
            QElapsedTimer settle;
            settle.start();
            waitUntil([&] { return settle.elapsed() > 300; });
            EXPECT_TRUE(main->isKeyWindow()) << "the list is part of its window";
            completer.popup()->hide();
            // The completer is detached before this block ends and the local QCompleter is
            // destroyed.
            mainField->editor()->setCompleter(nullptr);
            EXPECT_TRUE(waitUntil([&] { return focusIn(main.get()) && main->isKeyWindow(); }));
            break;
        }
        case Step::FieldPressedAsZoneListCloses:
        case Step::FieldPressedWithZoneListOpen: {
            const bool picked = c.step == Step::FieldPressedAsZoneListCloses;
            // A zone picker in main, given one row with tzId 4, whose list opens in its own
            // popover window.
            auto* picker = new TimezoneSearchView(QRectF(40, 200, 260, 20), 170, main->contentView());
            picker->setItems(
                {{4, QStringLiteral("(GMT+09:00) Asia/Tokyo"), QStringLiteral("Tokyo"), QStringLiteral("Asia/Tokyo")}});
            picker->showAll();
            ASSERT_TRUE(waitUntil([&] { return picker->popover()->popoverWindow()->isVisible(); }));
            // A row picked, the list fades out, and the field is pressed: the
            // presses as the application tells the list of them.
            NotificationCenter& center = NotificationCenter::defaultCenter();
            // With animations at full length, a release posted on row 0's centre picks the row and
            // starts the fade; the list is still visible right after.
            if (picked) {
                Window::setAnimationDurationScale(1);
                MyTableView* rows = picker->listView();
                Event release;
                release.type = EventType::LeftMouseUp;
                release.window = picker->popover()->popoverWindow();
                release.locationInWindow = rows->convertPointToWindow(rows->rectOfRow(0).center());
                center.postNotificationOnMainThreadName(kTimeZoneListCloseNotification, release);
                ASSERT_TRUE(picker->popover()->popoverWindow()->isVisible()) << "still fading out";
            }
            // The field takes the focus as a mouse press would, and the press in it is posted to
            // the list through the same notification; the typed "lunch" must still reach the
            // field.
            mainField->editor()->setFocus(Qt::MouseFocusReason);
            Event press;
            press.type = EventType::LeftMouseDown;
            press.window = main.get();
            press.locationInWindow = mainField->convertPointToWindow(QPointF(10, 10));
            center.postNotificationOnMainThreadName(kTimeZoneListCloseNotification, press);
            typeIntoFocus(QStringLiteral("lunch"));
            EXPECT_EQ(mainField->stringValue(), QStringLiteral("lunch"));
            EXPECT_TRUE(waitUntil([&] { return !picker->popover()->popoverWindow()->isVisible(); }));
            // Animations return to zero for the later steps once the fade is over.
            Window::setAnimationDurationScale(0);
            EXPECT_EQ(QApplication::focusWidget(), mainField->editor());
            // The picked row's zone must hold even though the field was pressed while the list
            // faded.
            if (picked) EXPECT_EQ(picker->currentTZ()->tzId, 4);
            delete picker;
            break;
        }
        case Step::NewPageInShownPopover: {
            // A new page put into the already shown popover must move the keys to its search
            // field.
            auto* page = new View(QRectF(0, 0, 220, 80));
            auto* search = new TextField(QRectF(10, 10, 200, 22), page);
            popover.setContentView(page);
            EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search->editor(); }));
            typeIntoFocus(QStringLiteral("link"));
            EXPECT_EQ(search->stringValue(), QStringLiteral("link"));
            break;
        }
        }
        // Every case closes its popover and empties the main field, so the next case's typed text
        // is compared against an empty field.
        popover.close();
        mainField->setStringValue(QString());
    }
}
