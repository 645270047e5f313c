/*
 * Checks the string, date, component and string-list routines declared in Classes.h and
 * SysUtils.h. The conversion and file-name tests compare return values with literals and keep no
 * state. The component tests build small ownership trees and watch what destruction does, through
 * a log that the freed objects write to or through a pointer that must be cleared. Each such log
 * is declared before the components that use it, so it outlives them.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "SysUtils.h"

TEST(SysUtils, StrToIntForms) {
  struct Row { const char* Text; bool Ok; int Value; };
  const Row rows[] = {
      {"0", true, 0},        {"-5", true, -5},          {"$1F", true, 31},
      {"$FFFFFFFF", true, -1}, {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"abc", false, 0},      {"12ab", false, 0},
      {"", false, 0},        {"$", false, 0},           {"$123456789", false, 0},
      // Blanks around the number are passed over, not those inside it.
      {" 42 ", true, 42},    {"\t-7\r\n", true, -7},     {" $1F", true, 31},
      {"   ", false, 0},     {"4 2", false, 0},         {"- 5", false, 0},
  };
  for (const Row& r : rows) {
    int v = 0;
    // The value is compared only after a success, so the test fixes nothing about what v holds
    // when the text is refused.
    EXPECT_EQ(TryStrToInt(r.Text, v), r.Ok) << r.Text;
    if (r.Ok) {
      EXPECT_EQ(v, r.Value) << r.Text;
    }
  }
  EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST(SysUtils, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("C:\\Tools\\App.exe"), "C:\\Tools\\");
  EXPECT_EQ(ExtractFileName("C:\\Tools\\App.exe"), "App.exe");
  // The dot belongs to the directory my.dir, so the search for an extension must stop at the last
  // backslash.
  EXPECT_EQ(ExtractFileExt("C:\\my.dir\\file"), "");
  EXPECT_EQ(ExtractFileExt("C:\\dir\\file.TXT"), ".TXT");
  EXPECT_EQ(ExtractFileDrive("C:\\Tools"), "C:");
  EXPECT_EQ(ExtractFileDrive("\\\\server\\share\\dir\\f"), "\\\\server\\share");
  EXPECT_EQ(ExtractFileDrive("\\\\server\\share"), "\\\\server\\share");
  EXPECT_EQ(ChangeFileExt("C:\\P\\Lumorra.EXE", ".HLP"), "C:\\P\\Lumorra.HLP");
  // The root keeps its backslash, because "C:" alone means the current directory of the drive.
  EXPECT_EQ(ExtractFileDir("C:\\App.exe"), "C:\\");
}

TEST(SysUtils, FormatDateTimeFixedFormats) {
  TDateTime d = EncodeDate(2026, 12, 16) + EncodeTime(9, 5, 7, 0);
  EXPECT_EQ(FormatDateTime("dd/MM/yyyy", d), "16/12/2026");
  // After hh the letters mm are minutes, 05 here, while MM between day and year above gave the
  // month, 12.
  EXPECT_EQ(FormatDateTime("hh:mm", d), "09:05");
  EXPECT_EQ(FormatDateTime("hh:nn:ss", d), "09:05:07");
  EXPECT_EQ(FormatDateTime("dddd d mmmm", d), "Wednesday 16 December");
  // Days count from Sunday as 1, so Wednesday is 4.
  EXPECT_EQ(DayOfWeek(d), 4);
}

namespace {
class TLogged : public TComponent {
public:
  TLogged(TComponent* AOwner, std::vector<std::string>* Log, const std::string& Id)
      : TComponent(AOwner), FLog(Log), FId(Id) {}
  ~TLogged() override {
    // The base destructor has not run yet, so Owner() can still be asked whether it is being
    // destroyed.
    FLog->push_back(FId + (Owner() && Owner()->IsDestroying() ? "+owner-destroying" : ""));
  }
  TComponent* Watched = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
  }

private:
  std::vector<std::string>* FLog;
  std::string FId;
};
}  // namespace

TEST(Classes, OwnedComponentsFreedLastCreatedFirst) {
  std::vector<std::string> log;
  auto* owner = new TComponent(nullptr);
  new TLogged(owner, &log, "a");
  new TLogged(owner, &log, "b");
  new TLogged(owner, &log, "c");
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"c+owner-destroying", "b+owner-destroying", "a+owner-destroying"}));
}

TEST(Classes, FreeNotificationClearsPointer) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* watcher = new TLogged(&owner, &log, "w");
  auto* target = new TLogged(nullptr, &log, "t");
  watcher->Watched = target;
  // The two share no owner, so the watcher hears of the target's end only through this
  // registration.
  target->FreeNotification(watcher);
  delete target;
  EXPECT_EQ(watcher->Watched, nullptr);
}

TEST(Classes, ComponentNamesAreCheckedAndUnique) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Window1");
  EXPECT_THROW(b->SetName("window1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("Window2");
  EXPECT_EQ(owner.FindComponent("WINDOW2"), b);
}

TEST(Classes, SortedStringListFindsWithoutCase) {
  TStringList l;
  l.SetSorted(true);
  l.Add("Zeta");
  l.Add("alpha");
  l.Add("Beta");
  EXPECT_EQ(l.Add("ALPHA"), 0);  // duplicates ignored
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Strings(0), "alpha");
  EXPECT_EQ(l.Strings(1), "Beta");
  int i = -1;
  EXPECT_TRUE(l.Find("beta", i));
  EXPECT_EQ(i, 1);
  // A failed search still sets i to the place for insertion: after alpha (0) and Beta (1), before
  // Zeta, hence 2.
  EXPECT_FALSE(l.Find("Gamma", i));
  EXPECT_EQ(i, 2);
  l.Duplicates = dupError;
  EXPECT_THROW(l.Add("zeta"), EStringListError);
}
