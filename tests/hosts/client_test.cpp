// The client helper of C++ hosts (corvantile/Client.h) against the built library.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "adapters/Registry.h"
#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using host::Error;
using host::Object;
using host::Value;
using testing::ServerTest;
using K = Value::Kind;

constexpr HRESULT kMismatch = DISP_E_TYPEMISMATCH;
constexpr HRESULT kOverflow = DISP_E_OVERFLOW;

// One conversion's outcome: the value, or the code it fails with.
template <class T>
struct Outcome {
  std::optional<T> value;
  HRESULT code = S_OK;
  Outcome(T v) : value(v) {}
  Outcome(HRESULT failure, int) : code(failure) {}
};
template <class T>
Outcome<T> Fails(HRESULT code) {
  return Outcome<T>(code, 0);
}

template <class T, class F>
void ExpectOutcome(const Outcome<T>& expected, const std::string& where, F convert) {
  try {
    T actual = convert();
    ASSERT_TRUE(expected.value) << where << ": converted, expected a failure";
    EXPECT_EQ(actual, *expected.value) << where;
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), expected.code) << where << ": " << e.what();
  }
}

TEST(ClientValue, ConvertsAsAutomationCoerces) {
  struct Case {
    Value value;
    K kind;
    Outcome<int32_t> integer;
    Outcome<double> real;
    Outcome<bool> boolean;
    Outcome<std::string> text;
  } cases[] = {
      {{}, K::Empty, 0, 0.0, false, std::string()},
      {nullptr, K::Null, Fails<int32_t>(kMismatch), Fails<double>(kMismatch),
       Fails<bool>(kMismatch), Fails<std::string>(kMismatch)},
      {true, K::Boolean, -1, -1.0, true, std::string("True")},
      {false, K::Boolean, 0, 0.0, false, std::string("False")},
      {58, K::Integer, 58, 58.0, true, std::string("58")},
      {int64_t{5000000000}, K::Integer, Fails<int32_t>(kOverflow), 5e9, true,
       std::string("5000000000")},
      {int16_t{-7}, K::Integer, -7, -7.0, true, std::string("-7")},
      {2.5, K::Real, 2, 2.5, true, std::string("2.5")},
      {3.5, K::Real, 4, 3.5, true, std::string("3.5")},
      {-2.5f, K::Real, -2, -2.5, true, std::string("-2.5")},
      {0.1, K::Real, 0, 0.1, true, std::string("0.1")},
      {3e9, K::Real, Fails<int32_t>(kOverflow), 3e9, true, std::string("3000000000")},
      {"58", K::Text, Fails<int32_t>(kMismatch), Fails<double>(kMismatch), Fails<bool>(kMismatch),
       std::string("58")},
      {u"Привет", K::Text, Fails<int32_t>(kMismatch), Fails<double>(kMismatch),
       Fails<bool>(kMismatch), std::string("Привет")},
      {std::string("ярлык"), K::Text, Fails<int32_t>(kMismatch), Fails<double>(kMismatch),
       Fails<bool>(kMismatch), std::string("ярлык")},
  };
  for (const Case& c : cases) {
    std::string where = "value of kind " + std::to_string(static_cast<int>(c.kind));
    EXPECT_EQ(c.value.kind(), c.kind) << where;
    ExpectOutcome(c.integer, where + " as Int32", [&] { return c.value.ToInt32(); });
    ExpectOutcome(c.real, where + " as Double", [&] { return c.value.ToDouble(); });
    ExpectOutcome(c.boolean, where + " as Bool", [&] { return c.value.ToBool(); });
    ExpectOutcome(c.text, where + " as Text", [&] { return c.value.ToUtf8(); });
  }
  ExpectOutcome(Fails<int32_t>(kOverflow), "NaN as Int32",
                [] { return Value(std::numeric_limits<double>::quiet_NaN()).ToInt32(); });
}

class ClientObjectTest : public ServerTest {
 protected:
  Object label_ = Object::CreateFromLibrary(CORVANTILE_LIBRARY_PATH);
};

TEST_F(ClientObjectTest, CallsMembersByNameWithValuesBothWays) {
  // What creation records in the object's error state is read like any property.
  EXPECT_EQ(label_.Get("ErrorType").ToInt32(), 2);  // no installed printers
  Value description = label_.Get("ErrorDescription");
  EXPECT_EQ(description.kind(), K::Text);
  EXPECT_NE(description.ToUtf8().find("принтеры"), std::string::npos) << description.ToUtf8();
  label_.Call("BeginLabel", {58, 40});
  Value width = label_.Get("Width");
  EXPECT_EQ(width.kind(), K::Integer);
  EXPECT_EQ(width.ToInt32(), 58);
  EXPECT_EQ(label_.Call("height").ToInt32(), 40);  // names in any case, reads through Call
  label_.Put("Darkness", 7);
  EXPECT_EQ(label_.Get("Darkness").ToInt32(), 7);
  label_.Put("LogFile", "журнал.log");
  Value logFile = label_.Get("LogFile");
  EXPECT_EQ(logFile.kind(), K::Text);
  EXPECT_EQ(logFile.ToUtf8(), "журнал.log");
  // A real argument is coerced by the server, half to even.
  label_.Call("BeginLabel", {30.5, 20});
  EXPECT_EQ(label_.Get("Width").ToInt32(), 30);
  EXPECT_EQ(label_.Id("BeginLabel"), 1);
  EXPECT_EQ(label_.Get("ErrorType").ToInt32(), 0);
}

TEST_F(ClientObjectTest, FailedCallsRaiseTheAutomationError) {
  struct Case {
    const char* member;
    std::vector<Value> args;
    bool put;
    HRESULT code;
    uint32_t argument;
    const char* description;  // contained in it
    const char* source;
  } cases[] = {
      {"NoSuchMember", {}, false, DISP_E_UNKNOWNNAME, 0, "unknown member", ""},
      {"BeginLabel", {58}, false, DISP_E_BADPARAMCOUNT, 0, "wrong number of arguments", ""},
      {"BeginLabel",
       {58, "wide"},
       false,
       DISP_E_TYPEMISMATCH,
       2,
       "type mismatch in argument 2",
       ""},
      {"BeginLabel",
       {int64_t{5000000000}, 40},
       false,
       DISP_E_OVERFLOW,
       1,
       "argument 1 is out of range",
       ""},
      {"DrawRectangle",
       {0, 0, 268435456, 5, 1},
       false,
       E_UNEXPECTED,
       0,
       "Range check error",
       "Corvantile.LabelImage"},
      {"LogFile", {nullptr}, true, E_UNEXPECTED, 0, "Null", "Corvantile.LabelImage"},
  };
  for (const Case& c : cases) {
    try {
      if (c.put)
        label_.Put(c.member, c.args.at(0));
      else
        label_.Call(c.member, c.args);
      ADD_FAILURE() << c.member << " did not fail";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_EQ(e.member(), c.member);
      EXPECT_EQ(e.argument(), c.argument) << e.what();
      EXPECT_NE(e.description().find(c.description), std::string::npos) << e.what();
      EXPECT_EQ(e.source(), c.source) << e.what();
      EXPECT_EQ(std::string(e.what()), std::string(c.member) + ": " + e.description());
    }
  }
}

// A file batch through the helper: labels saved in it reach their files at the commit, and a
// commit that cannot rename one says which; without a batch a commit has nothing to do.
TEST_F(ClientObjectTest, FileBatchesSaveAtTheCommitAndNameWhatFailed) {
  const host::ServerLibrary& library = label_.library();
  ASSERT_TRUE(library.FileBatchesSupported());
  testing::TempDir dir;
  const std::string saved = dir.write("label.pcx", "old");
  std::filesystem::create_directory(dir.file("gone"));
  const std::string lost = dir.file("gone/label.pcx");
  label_.Call("BeginLabel", {30, 20});
  ASSERT_TRUE(library.BeginFileBatch());
  EXPECT_TRUE(library.BeginFileBatch()) << "one already open stays open";
  label_.Call("SaveLabelToFile", {saved});
  label_.Call("SaveLabelToFile", {lost});
  EXPECT_EQ(testing::ReadFile(saved), "old");
  std::filesystem::remove_all(dir.file("gone"));
  std::string error;
  EXPECT_FALSE(library.CommitFileBatch(error));
  EXPECT_EQ(error, "cannot write " + lost + ": " + std::strerror(ENOENT));
  const std::string pcx = testing::ReadFile(saved);
  EXPECT_TRUE(pcx.size() > 128 && pcx[0] == 0x0A) << "no PCX file: " << pcx.substr(0, 16);
  EXPECT_TRUE(library.CommitFileBatch(error));
  EXPECT_EQ(error, "");
}

TEST_F(ServerTest, ClientCreatesObjectsByTheRegisteredProgId) {
  try {
    Object::Create();
    ADD_FAILURE() << "created without a registration";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), host::CO_E_CLASSSTRING);
    EXPECT_NE(std::string(e.what()).find("not registered"), std::string::npos) << e.what();
  }
  ASSERT_EQ(testing::Server().Register(), S_OK);
  std::string error;
  auto registered = host::ResolveProgId(host::kLabelImageProgId, error);
  ASSERT_TRUE(registered) << error;
  Object label = Object::Create("Corvantile.LabelImage");
  EXPECT_EQ(label.library().path(), *registered);
  label.Call("BeginLabel", {58, 40});
  EXPECT_EQ(label.Get("Width").ToInt32(), 58);
  try {
    Object::CreateFromLibrary("/nonexistent/libcorvantile.so.1");
    ADD_FAILURE() << "created from a missing library";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), E_FAIL);
    EXPECT_NE(std::string(e.what()).find("/nonexistent/libcorvantile.so.1"), std::string::npos);
  }
}

// ProgIDs are found in any case, as member names are. One cause, one code: a ProgID the classes
// root does not hold is an invalid class string, a class without a server is not registered;
// both messages say how to register.
TEST_F(ServerTest, ClientLooksUpProgIdsInAnyCaseWithOneCodeForEachCause) {
  ASSERT_EQ(testing::Server().Register(), S_OK);
  {
    ClassesRoot root;
    root.setDefault("Orphan.Class\\Clsid", "{00000000-0000-0000-0000-0000000000AA}");
    root.setDefault("Broken.Class\\Clsid", "not a class id");
    ASSERT_TRUE(root.commit());
  }
  std::string error;
  auto registered = host::ResolveProgId(host::kLabelImageProgId, error);
  ASSERT_TRUE(registered) << error;
  struct Case {
    const char* progId;
    HRESULT code;
  } cases[] = {
      {"Corvantile.LabelImage", S_OK},
      {"corvantile.labelimage", S_OK},
      {"CORVANTILE.LABELIMAGE", S_OK},
      {"cORVANTILE.lABELiMAGE", S_OK},
      {"Corvantile.LabelImages", host::CO_E_CLASSSTRING},
      {"Corvantile", host::CO_E_CLASSSTRING},
      {"Broken.Class", host::CO_E_CLASSSTRING},
      {"Orphan.Class", host::REGDB_E_CLASSNOTREG},
      {"ORPHAN.class", host::REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    HRESULT code = E_FAIL;
    auto path = host::ResolveProgId(c.progId, error, code);
    EXPECT_EQ(code, c.code) << c.progId << ": " << error;
    try {
      Object label = Object::Create(c.progId);
      EXPECT_EQ(c.code, S_OK) << c.progId << " created";
      EXPECT_EQ(path, registered) << c.progId;
      EXPECT_EQ(label.library().path(), *registered) << c.progId;
      EXPECT_EQ(label.Get("Width").ToInt32(), 30) << c.progId;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.progId << ": " << e.what();
      EXPECT_FALSE(path) << c.progId;
      EXPECT_NE(std::string(e.what()).find(std::string("class ") + c.progId), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(
                    "run quendrik --register (or install the libcorvantile1 package)"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace corvantile
