// The runtime's controls on a panel of our own: values and attributes read back as set, list
// items, the events each kind raises when the user acts, menu bars, and refusals.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"
#include "platform/UiInput.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Control numbers of the test panel. They count up from 2, so C_RING is 7 and C_FRAME is 15;
// buildTest and the tests use the same names, so a new entry may go in anywhere as long as 99
// stays free for the test of an unknown control.
enum {
    // clang-format off
    C_BUTTON = 2, C_MESSAGE, C_TEXT, C_INT, C_DOUBLE, C_RING, C_LIST, C_CHECK, C_SWITCH,
    C_COLOUR, C_LED, C_TIMER, C_INDICATOR, C_FRAME
    // clang-format on
};
// Menu and items are numbered apart from each other, and 77 must stay free: one test expects that
// number to be refused.
enum { M_FILE = 2, M_OPEN = 3, M_QUIT = 4 };

// One callback call as record saw it. The field d1 is the callback's first data argument; for
// EVENT_KEYPRESS it holds the key code.
struct Event {
    int panel, control, event, d1;
};
// The callbacks are plain functions without access to the fixture, so they log into these
// file-level vectors. SetUp empties them, or one test would see the events of the one before.
std::vector<Event> events;
std::vector<int> panelEvents;
std::vector<int> menuCalls;

// Logs every event and returns 0. After that 0 a key press still reaches recordPanel, which the
// F12 test depends on.
int record(int panel, int control, int event, void *, int d1, int) {
    events.push_back({panel, control, event, d1});
    return 0;
}
// Keeps the event number only; the panel and the data arguments are dropped, so tests on
// panelEvents cannot tell panels apart.
int recordPanel(int, int event, void *, int, int) {
    panelEvents.push_back(event);
    return 0;
}
void recordMenu(int, int item, void *, int) { menuCalls.push_back(item); }

// Discards its own panel when committed, like a dialog's OK button.
int discardOnCommit(int panel, int control, int event, void *, int d1, int) {
    // The event is logged before the panel goes. A click arrives here twice, as EVENT_LEFT_CLICK
    // and then EVENT_COMMIT, and only the second discards, so the runtime returns from this
    // callback to a control whose panel no longer exists.
    events.push_back({panel, control, event, d1});
    if (event == EVENT_COMMIT) DiscardPanel(panel);
    return 0;
}

// Builds the panel that SetUp loads for each test. The limits and list items chosen here are the
// numbers the tests calculate with, so a change here has to be followed there.
void buildTest(PanelBuilder &b) {
    b.title("Controls");
    b.panelCallback(recordPanel);
    b.button(C_BUTTON, "Press", record);
    b.textMessage(C_MESSAGE, "Title", record);
    b.textBox(C_TEXT, "Text", 8, false, record);
    // With a maximum of 100, setting 1000 leaves 100 in the control. The clamping test raises the
    // maximum first and then gets 1000 back.
    NumericOptions i;
    i.min = -10;
    i.max = 100;
    b.numeric(C_INT, "Int", i, record);
    // Two decimals make 1.25 read back as the text "1.25", and the range of -5 to 5 has room for
    // it without clamping.
    NumericOptions d;
    d.integer = false;
    d.min = -5;
    d.max = 5;
    d.precision = 2;
    b.numeric(C_DOUBLE, "Double", d, record);
    // Item values differ from item positions on purpose: "nine" stands at index 2 but has the
    // value 9, so code that mixes up the two fails the ring checks.
    b.ring(C_RING, "Ring", {{"one", 1}, {"two", 2}, {"nine", 9}}, 0, record);
    b.listBox(C_LIST, "List", record);
    b.checkBox(C_CHECK, "Check", false, record);
    b.binarySwitch(C_SWITCH, "Switch", "Off", "On", false, record);
    b.colourSelector(C_COLOUR, "Colour", 0x102030, record);
    b.led(C_LED, "Lamp", 0x00FF00);
    // A short interval of 0.02 s, so that the timer test sees several ticks without a long wait.
    b.timer(C_TIMER, 0.02, record);
    // The true flag makes this text display-only: UserSetText is refused, while SetCtrlVal from
    // the program still works.
    b.textBox(C_INDICATOR, "Shown", 0, true, record);
    b.frame(C_FRAME, "Frame");
}

// Loading this resource has to fail with UIE_BAD_CONTROL, since number 2 could not tell the two
// buttons apart.
void buildBroken(PanelBuilder &b) {
    b.button(2, "a");
    b.button(2, "b");  // the same number twice
}

void buildDialog(PanelBuilder &b) { b.button(2, "OK", discardOnCommit); }

// Both items share one handler, so the item number that recordMenu logs is what shows which of
// them was chosen.
void buildMenu(MenuBarBuilder &m) {
    m.menu(M_FILE, "File");
    m.item(M_OPEN, "Open", recordMenu);
    m.item(M_QUIT, "Quit", recordMenu);
}

// Gives each test a freshly loaded, still hidden panel 1, with its timer stopped and the logs
// empty. Changes to the panel's values or attributes therefore do not carry over from one test to
// the next.
class ControlsTest : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Runs again before each test, so registering the same file and number repeatedly has to
        // be accepted. The duplicate number in buildBroken shows up in the result of LoadPanel,
        // not here.
        RegisterPanelResource("Test.uir", 1, buildTest);
        RegisterPanelResource("Test.uir", 2, buildBroken);
        RegisterPanelResource("Test.uir", 3, buildDialog);
        RegisterMenuBarResource("Test.uir", 1, buildMenu);
        panel = LoadPanel(0, "TEST.UIR", 1);  // the file name's case does not matter
        // Handles are positive and errors negative. A fatal failure in SetUp also keeps the test
        // body from running with a bad handle.
        ASSERT_GT(panel, 0);
        // The timer ticks on its own; these tests look at the other events.
        SetCtrlAttribute(panel, C_TIMER, ATTR_ENABLED, 0);
        // Cleared last, so that anything raised by loading the panel or stopping the timer does
        // not count as an event of the test.
        events.clear();
        panelEvents.clear();
        menuCalls.clear();
    }
    // Picks one control's events out of the log in the order they came, so a test can compare the
    // whole sequence even when other controls logged events in between.
    std::vector<int> eventsOf(int control) const {
        std::vector<int> out;
        for (const Event &e : events)
            if (e.control == control) out.push_back(e.event);
        return out;
    }
    int panel = 0;
};

TEST_F(ControlsTest, ValuesReadBackAsSetWithoutRaisingEvents) {
    std::string s;
    int iv = 0;
    double dv = 0;

    EXPECT_EQ(SetCtrlVal(panel, C_TEXT, "hello"), 0);
    EXPECT_EQ(GetCtrlVal(panel, C_TEXT, s), 0);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(SetCtrlVal(panel, C_MESSAGE, std::string_view("ID1=")), 0);
    EXPECT_EQ(GetCtrlVal(panel, C_MESSAGE, s), 0);
    EXPECT_EQ(s, "ID1=");

    EXPECT_EQ(SetCtrlVal(panel, C_INT, 42), 0);
    EXPECT_EQ(GetCtrlVal(panel, C_INT, iv), 0);
    EXPECT_EQ(iv, 42);
    EXPECT_EQ(SetCtrlVal(panel, C_DOUBLE, 1.25), 0);
    EXPECT_EQ(GetCtrlVal(panel, C_DOUBLE, dv), 0);
    EXPECT_DOUBLE_EQ(dv, 1.25);
    // Reading a numeric into a string gives its formatted text, here with the two decimals set in
    // buildTest.
    EXPECT_EQ(GetCtrlVal(panel, C_DOUBLE, s), 0);
    EXPECT_EQ(s, "1.25");  // decimal point whatever the locale

    EXPECT_EQ(SetCtrlVal(panel, C_RING, 9), 0);  // rings are set by item value
    EXPECT_EQ(GetCtrlVal(panel, C_RING, iv), 0);
    EXPECT_EQ(iv, 9);
    // Indexes count from 0, so the third item, "nine", is index 2.
    EXPECT_EQ(GetCtrlIndex(panel, C_RING, iv), 0);
    EXPECT_EQ(iv, 2);
    EXPECT_EQ(GetCtrlVal(panel, C_RING, s), 0);
    EXPECT_EQ(s, "nine");
    // No ring item has the value 5. The call is refused instead of choosing a neighbouring item.
    EXPECT_EQ(SetCtrlVal(panel, C_RING, 5), UIE_NOT_FOUND);

    // These three kinds share the same on/off value, written and read as an int.
    for (int id : {C_CHECK, C_SWITCH, C_LED}) {
        EXPECT_EQ(SetCtrlVal(panel, id, 1), 0);
        EXPECT_EQ(GetCtrlVal(panel, id, iv), 0);
        EXPECT_EQ(iv, 1) << id;
    }
    EXPECT_EQ(SetCtrlVal(panel, C_COLOUR, 0xFF8000), 0);
    EXPECT_EQ(GetCtrlVal(panel, C_COLOUR, iv), 0);
    EXPECT_EQ(iv, 0xFF8000);

    // Looks at the whole log, so an event from any control built with record fails the test, not
    // just one from the control set last.
    EXPECT_TRUE(events.empty()) << "setting values from the program raises no events";
}

TEST_F(ControlsTest, NumericsClampAndTextsKeepTheirCapacity) {
    int iv = 0;
    // The value is above the maximum of 100, so the control keeps 100.
    SetCtrlVal(panel, C_INT, 1000);
    GetCtrlVal(panel, C_INT, iv);
    EXPECT_EQ(iv, 100);
    // Limits can change at run time: the same 1000 now passes unclamped.
    SetCtrlAttribute(panel, C_INT, ATTR_MAX_VALUE, 2000);
    SetCtrlVal(panel, C_INT, 1000);
    GetCtrlVal(panel, C_INT, iv);
    EXPECT_EQ(iv, 1000);

    // A value longer than the caller's buffer is cut, terminated, never split inside a
    // character.
    SetCtrlVal(panel, C_INDICATOR,
               "Temperature \xC2\xB0"
               "C");
    // "Temperature " takes 12 bytes, the degree sign two and the terminator one, 15 in all. With
    // 14 bytes only the first half of the sign would fit, so the text has to end before it.
    char small[14];
    EXPECT_EQ(GetCtrlVal(panel, C_INDICATOR, small, sizeof small), 0);
    EXPECT_STREQ(small, "Temperature ");
    // A buffer of one byte has room for the terminator alone. That still counts as success and
    // gives an empty string.
    char tiny[1];
    EXPECT_EQ(GetCtrlVal(panel, C_INDICATOR, tiny, 1), 0);
    EXPECT_STREQ(tiny, "");
}

TEST_F(ControlsTest, AttributesReadBackAsSet) {
    struct Case {
        int control;
        CtrlAttr attr;
        int value;
    };
    // The rows run in order on one panel. Pairs such as ATTR_DIMMED 1 and then 0 show that a
    // change can be undone, and C_TEXT becomes an indicator only in the last row, after its other
    // attributes were tried.
    const Case cases[] = {
        // clang-format off
        {C_TEXT, ATTR_DIMMED, 1},          {C_TEXT, ATTR_DIMMED, 0},
        {C_RING, ATTR_VISIBLE, 0},         {C_RING, ATTR_VISIBLE, 1},
        {C_TEXT, ATTR_TEXT_BGCOLOR, 0xFFFF00}, {C_TEXT, ATTR_TEXT_BGCOLOR, 0xFFFFFF},
        {C_INT, ATTR_FRAME_COLOR, 0xFFFF00}, {C_INT, ATTR_FRAME_COLOR, 0},
        {C_MESSAGE, ATTR_TEXT_COLOR, 0x0000FF}, {C_DOUBLE, ATTR_PRECISION, 3},
        {C_INT, ATTR_MIN_VALUE, -7},       {C_TEXT, ATTR_MAX_ENTRY_LENGTH, 20},
        {C_FRAME, ATTR_DIMMED, 1},         {C_TEXT, ATTR_CTRL_MODE, VAL_INDICATOR},
        // clang-format on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("control " + std::to_string(c.control) + " attr " + std::to_string(c.attr));
        EXPECT_EQ(SetCtrlAttribute(panel, c.control, c.attr, c.value), 0);
        // Starts at a value that a flag or colour row does not expect, so a getter that returns 0
        // without writing its result is noticed.
        int back = -1;
        EXPECT_EQ(GetCtrlAttribute(panel, c.control, c.attr, back), 0);
        EXPECT_EQ(back, c.value);
    }

    std::string s;
    // The control number is part of the label, "Label 2" for C_BUTTON, so a label that lands on
    // the wrong control does not pass.
    for (int id : {C_BUTTON, C_TEXT, C_CHECK, C_FRAME, C_LED}) {
        EXPECT_EQ(SetCtrlAttribute(panel, id, ATTR_LABEL_TEXT, "Label " + std::to_string(id)), 0);
        EXPECT_EQ(GetCtrlAttribute(panel, id, ATTR_LABEL_TEXT, s), 0);
        EXPECT_EQ(s, "Label " + std::to_string(id));
    }
    EXPECT_EQ(SetCtrlAttribute(panel, C_SWITCH, ATTR_ON_TEXT, "Sleep"), 0);
    EXPECT_EQ(GetCtrlAttribute(panel, C_SWITCH, ATTR_ON_TEXT, s), 0);
    EXPECT_EQ(s, "Sleep");

    double interval = 0;
    EXPECT_EQ(SetCtrlAttribute(panel, C_TIMER, ATTR_INTERVAL, 0.25), 0);
    EXPECT_EQ(GetCtrlAttribute(panel, C_TIMER, ATTR_INTERVAL, interval), 0);
    EXPECT_DOUBLE_EQ(interval, 0.25);
}

TEST_F(ControlsTest, RefusesWhatDoesNotExistOrDoesNotApply) {
    int iv;
    // Panel and control are refused with different codes: a valid control number does not help on
    // an unknown panel, and a valid panel does not hide the unknown control 99.
    EXPECT_EQ(SetCtrlVal(999, C_TEXT, 1), UIE_BAD_PANEL);
    EXPECT_EQ(SetCtrlVal(panel, 99, 1), UIE_BAD_CONTROL);
    // The button exists but has no interval, so the attribute is at fault and not the control.
    EXPECT_EQ(SetCtrlAttribute(panel, C_BUTTON, ATTR_INTERVAL, 1.0), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(GetCtrlVal(panel, C_TEXT, iv), UIE_BAD_VALUE);  // "": not a number
    // The text has to be a number as a whole; the leading 12 is not taken on its own.
    EXPECT_EQ(SetCtrlVal(panel, C_INT, "12abc"), UIE_BAD_VALUE);
    // A control that exists but holds no list gets the same code as a missing one.
    EXPECT_EQ(InsertListItem(panel, C_TEXT, -1, "x", 1), UIE_BAD_CONTROL);
    EXPECT_EQ(LoadPanel(0, "Test.uir", 42), UIE_NOT_FOUND);
    EXPECT_EQ(LoadPanel(0, "Test.uir", 2), UIE_BAD_CONTROL) << "a builder numbering twice";
    // The resource is valid here; the parent handle 12345 is what gets refused. The other loads
    // pass 0 for no parent.
    EXPECT_EQ(LoadPanel(12345, "Test.uir", 1), UIE_BAD_PANEL);
}

TEST_F(ControlsTest, ListItemsInsertReplaceDeleteAndSelect) {
    // Index -1 appends, which gives "item 0" to "item 4" the values 10 to 14.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(InsertListItem(panel, C_LIST, -1, "item " + std::to_string(i), 10 + i), 0);
    // Index 0 puts the item in front and moves the others down by one, so index 3 is now "item 2"
    // with the value 12.
    ASSERT_EQ(InsertListItem(panel, C_LIST, 0, "first", 99), 0);
    int n = 0, v = 0;
    std::string label;
    GetNumListItems(panel, C_LIST, n);
    EXPECT_EQ(n, 6);
    GetListItemLabel(panel, C_LIST, 0, label);
    EXPECT_EQ(label, "first");
    GetListItemValue(panel, C_LIST, 3, v);
    EXPECT_EQ(v, 12);

    EXPECT_EQ(ReplaceListItem(panel, C_LIST, 3, "three", 33), 0);
    GetListItemLabel(panel, C_LIST, 3, label);
    GetListItemValue(panel, C_LIST, 3, v);
    EXPECT_EQ(label, "three");
    EXPECT_EQ(v, 33);

    // Chosen by position, read by value: index 3 holds the replaced item, so the control's value
    // is 33.
    EXPECT_EQ(SetCtrlIndex(panel, C_LIST, 3), 0);
    GetCtrlVal(panel, C_LIST, v);
    EXPECT_EQ(v, 33);

    // Index 4 and a count of -1 remove "item 3" and "item 4" from the six items. That leaves
    // "first", "item 0", "item 1" and "three".
    EXPECT_EQ(DeleteListItem(panel, C_LIST, 4, -1), 0);  // to the end
    GetNumListItems(panel, C_LIST, n);
    EXPECT_EQ(n, 4);
    // Here the last argument is a real count: "first" and "item 0" go, and "item 1" moves up to
    // index 0. Two items remain, so index 2 is already out of range.
    EXPECT_EQ(DeleteListItem(panel, C_LIST, 0, 2), 0);
    GetListItemLabel(panel, C_LIST, 0, label);
    EXPECT_EQ(label, "item 1");
    EXPECT_EQ(GetListItemLabel(panel, C_LIST, 2, label), UIE_BAD_VALUE);
    EXPECT_EQ(SetCtrlIndex(panel, C_LIST, 5), UIE_BAD_VALUE);

    // An emptied ring has no value to give, so GetCtrlVal fails, but GetCtrlIndex succeeds and
    // reports -1. Callers have to check the index itself and not just the return code.
    EXPECT_EQ(DeleteListItem(panel, C_RING, 0, -1), 0);
    GetNumListItems(panel, C_RING, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GetCtrlVal(panel, C_RING, v), UIE_NOT_FOUND);
    EXPECT_EQ(GetCtrlIndex(panel, C_RING, v), 0);
    EXPECT_EQ(v, -1);
}

TEST_F(ControlsTest, UserActionsRaiseTheEventsOfTheirKind) {
    // The action is a plain function pointer, which only a lambda without captures converts to.
    // That is why each lambda names its control again instead of using the control field.
    struct Case {
        const char *what;
        int control;
        std::vector<int> expected;
        int (*act)(int panel);
    };
    // A click logs EVENT_LEFT_CLICK before anything else, while an entered value starts with
    // EVENT_VAL_CHANGED. EVENT_COMMIT comes last wherever it occurs, so a handler for it can
    // already read the new value.
    const Case cases[] = {
        // clang-format off
        {"button click", C_BUTTON, {EVENT_LEFT_CLICK, EVENT_COMMIT},
         [](int p) { return UserClick(p, C_BUTTON); }},
        {"title click", C_MESSAGE, {EVENT_LEFT_CLICK},
         [](int p) { return UserClick(p, C_MESSAGE); }},
        {"check box click", C_CHECK, {EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserClick(p, C_CHECK); }},
        {"numeric entry", C_INT, {EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserSetValue(p, C_INT, 17); }},
        {"ring choice", C_RING, {EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserSetValue(p, C_RING, 2); }},
        {"switch", C_SWITCH, {EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserSetValue(p, C_SWITCH, 1); }},
        {"colour pick", C_COLOUR, {EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserSetValue(p, C_COLOUR, 0x00FF00); }},
        {"typing", C_TEXT, {EVENT_VAL_CHANGED, EVENT_COMMIT},
         [](int p) { return UserSetText(p, C_TEXT, "abc"); }},
        {"F12", C_TEXT, {EVENT_KEYPRESS}, [](int p) { return UserKey(p, C_TEXT, VAL_SAVE_IMAGE_KEY); }},
        // clang-format on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with an empty log, since the actions all work on the same panel.
        events.clear();
        EXPECT_EQ(c.act(panel), 0);
        EXPECT_EQ(eventsOf(c.control), c.expected);
        for (const Event &e : events) EXPECT_EQ(e.panel, panel);
    }
    // The value entered for the ring is an item value: 2 selects "two", which stands at index 1.
    int v = 0;
    GetCtrlVal(panel, C_RING, v);
    EXPECT_EQ(v, 2);
    GetCtrlVal(panel, C_COLOUR, v);
    EXPECT_EQ(v, 0x00FF00);

    // The key is sent once more with both logs empty, this time to check the key code in d1 and
    // the panel callback as well.
    events.clear();
    panelEvents.clear();
    UserKey(panel, C_TEXT, VAL_SAVE_IMAGE_KEY);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].d1, VAL_SAVE_IMAGE_KEY);
    // A key the control does not use goes on to the panel.
    EXPECT_EQ(panelEvents, std::vector<int>{EVENT_KEYPRESS});
}

TEST_F(ControlsTest, FocusMovesBetweenControls) {
    events.clear();
    UserFocus(panel, C_INT);
    UserFocus(panel, C_TEXT);
    // The second UserFocus takes the focus away from C_INT. The two lists are compared separately,
    // so the order between one control's loss and the other's gain is left open.
    EXPECT_EQ(eventsOf(C_INT), (std::vector<int>{EVENT_GOT_FOCUS, EVENT_LOST_FOCUS}));
    EXPECT_EQ(eventsOf(C_TEXT), std::vector<int>{EVENT_GOT_FOCUS});
}

TEST_F(ControlsTest, DimmedAndDisplayOnlyControlsTakeNoInput) {
    SetCtrlAttribute(panel, C_BUTTON, ATTR_DIMMED, 1);
    // Only the sign is checked: a refused user action returns a negative code and raises no event.
    EXPECT_LT(UserClick(panel, C_BUTTON), 0);
    EXPECT_LT(UserSetText(panel, C_INDICATOR, "x"), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, CloseBoxAndTimerReachTheirCallbacks) {
    // recordPanel just logs EVENT_CLOSE and returns 0, so the panel has to stay loaded.
    UserClosePanel(panel);
    EXPECT_EQ(panelEvents, std::vector<int>{EVENT_CLOSE});
    EXPECT_TRUE(PanelExists(panel)) << "the panel callback decides what a close does";

    // SetUp switched the timer off, so it is started for this test and stopped again before the
    // log is read. The check asks for at least two ticks, as the exact number depends on how busy
    // the machine is.
    SetCtrlAttribute(panel, C_TIMER, ATTR_ENABLED, 1);
    pump(150);
    SetCtrlAttribute(panel, C_TIMER, ATTR_ENABLED, 0);
    const auto ticks = eventsOf(C_TIMER);
    EXPECT_GE(ticks.size(), 2u);
    for (int e : ticks) EXPECT_EQ(e, EVENT_TIMER_TICK);
}

TEST_F(ControlsTest, ACallbackMayDiscardItsOwnPanel) {
    const int dialog = LoadPanel(0, "Test.uir", 3);
    ASSERT_GT(dialog, 0);
    DisplayPanel(dialog);
    // The panel disappears while the click is still being handled, and the click has to report
    // success all the same.
    EXPECT_EQ(UserClick(dialog, 2), 0);
    EXPECT_FALSE(PanelExists(dialog));
    // Runs the event loop once more, so that work still queued for the discarded panel would come
    // up here. The old handle must stay refused afterwards.
    pump();
    EXPECT_EQ(SetCtrlVal(dialog, 2, 1), UIE_BAD_PANEL);
}

TEST_F(ControlsTest, MenuItemsCallTheirHandlersAndKeepTheirAttributes) {
    const int bar = LoadMenuBar(panel, "Test.uir", 1);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(UserChooseMenuItem(bar, M_OPEN), 0);
    EXPECT_EQ(menuCalls, std::vector<int>{M_OPEN});

    EXPECT_EQ(SetMenuBarAttribute(bar, M_QUIT, ATTR_MENU_NAME, "---"), 0);
    std::string name;
    GetMenuBarAttribute(bar, M_QUIT, ATTR_MENU_NAME, name);
    EXPECT_EQ(name, "---");
    EXPECT_EQ(SetMenuBarAttribute(bar, M_QUIT, ATTR_MENU_DIMMED, 1), 0);
    int dimmed = 0;
    GetMenuBarAttribute(bar, M_QUIT, ATTR_MENU_DIMMED, dimmed);
    EXPECT_EQ(dimmed, 1);
    EXPECT_LT(UserChooseMenuItem(bar, M_QUIT), 0) << "a dimmed item cannot be chosen";
    // Still the single M_OPEN from above: the refused choice did not reach recordMenu.
    EXPECT_EQ(menuCalls.size(), 1u);
    EXPECT_EQ(SetMenuBarAttribute(bar, 77, ATTR_MENU_DIMMED, 1), UIE_BAD_CONTROL);
}

TEST_F(ControlsTest, PanelAttributesAndVisibility) {
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_TITLE, "Logger"), 0);
    std::string title;
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(title, "Logger");
    // Starts at the opposite of the expected value, so a getter that writes nothing fails the
    // check.
    int visible = 1;
    GetPanelAttribute(panel, ATTR_PANEL_VISIBLE, visible);
    EXPECT_EQ(visible, 0) << "a loaded panel stays hidden until displayed";
    DisplayPanel(panel);
    GetPanelAttribute(panel, ATTR_PANEL_VISIBLE, visible);
    EXPECT_EQ(visible, 1);
    HidePanel(panel);
    GetPanelAttribute(panel, ATTR_PANEL_VISIBLE, visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_PANEL_WIDTH, 640), 0);
    int width = 0;
    GetPanelAttribute(panel, ATTR_PANEL_WIDTH, width);
    EXPECT_EQ(width, 640);
}

// Uses no fixture, because the environment has to be changed before StartUi is called here.
TEST(RuntimeTest, KeepsTheDecimalPointUnderAnyLocale) {
    // The application object takes the C library locale from the environment; numbers
    // written with printf must keep their point.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    // The probe above already switched the locale if it succeeded, so it is put back before the
    // real check begins.
    std::setlocale(LC_NUMERIC, "C");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    vrxtest::StartUi();
    char buf[16];
    // Under a German numeric locale this would give "2,5".
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
    // A null locale name only asks for the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
