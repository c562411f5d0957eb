/*
 * Exercises an automation server as its clients see it: registry keys, creation by ProgID or class
 * factory, calls by name, by DISPID and through raw function table entries, error reporting,
 * unloading and the type library text. Hand-written tables list the members in interface order,
 * and the server's own member table is compared with them row by row before other tests loop over
 * it. Late-bound calls pass through Invoke, which coerces arguments and wraps failures, while
 * early-bound ones need exact signatures and return the failure code itself. Tests of the
 * registered keys register the server first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/Registry.h"
#include "automation/Guid.h"
#include "automation/MemberTable.h"
#include "core/Codec.h"
#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using testing::Arg;
using testing::LateBound;
using testing::Server;
using testing::ServerTest;

// Resolves symbolic links and relative parts, so that two spellings of one file compare equal.
// When realpath fails, as for a missing file, the text comes back as given, and a failed
// comparison still prints both paths.
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  // Both branches become a std::string in this statement, so the result does not refer to the
  // local buffer.
  return realpath(path, resolved) != nullptr ? resolved : path;
}

// Gives the class's key relative to the classes root. Callers append subkeys such as "\\ProgID",
// so it ends without a backslash.
QString ClassKey() {
  return "CLSID\\" + QString::fromStdString(GuidToString(CLSID_LabelImage));
}

QString InterfaceKey(const IID& iid) {
  return "Interface\\" + QString::fromStdString(GuidToString(iid));
}

// Follows the route of a scripting client: the ProgID leads to a library path, the library is
// opened from that path, its factory makes the object, and the calls go by name.
TEST_F(ServerTest, RegisteredClassIsCreatedByProgIdAndCalledByName) {
  ASSERT_EQ(Server().Register(), S_OK);
  std::string error;
  auto path = host::ResolveProgId("Corvantile.LabelImage", error);
  ASSERT_TRUE(path) << error;
  // Compared after resolving, because the registered path and the build's path may name one file
  // through different links.
  EXPECT_EQ(RealPath(path->c_str()), RealPath(CORVANTILE_LIBRARY_PATH));
  // Declared before the object, so that on leaving the test the object is released while the
  // library handle still exists.
  auto library = host::ServerLibrary::Open(*path, error);
  ASSERT_NE(library, nullptr) << error;
  ComPtr<IDispatch> object;
  ASSERT_EQ(library->CreateObject(object, error), S_OK) << error;
  LateBound late(library->ole(), *object.get());
  EXPECT_EQ(late.Call(u"BeginLabel", {Arg::I4(58), Arg::I4(40)}).hr, S_OK);
  auto width = late.Get(u"Width");
  EXPECT_EQ(width.hr, S_OK);
  // The type is checked as well as the number, since a late-bound client sees the VARIANT and a
  // property declared long has to arrive as VT_I4.
  EXPECT_EQ(width.vt, VT_I4);
  EXPECT_EQ(width.number, 58);
}

// Checks that the keys lead both ways: the class key names its ProgID, and the ProgID key's Clsid
// leads back to the class.
TEST_F(ServerTest, RegistrationWritesTheClassAndProgIdKeys) {
  ASSERT_EQ(Server().Register(), S_OK);
  ClassesRoot root;
  QString clsid = QString::fromStdString(GuidToString(CLSID_LabelImage));
  EXPECT_EQ(root.defaultValue(ClassKey()), "LabelImage Object");
  EXPECT_EQ(root.defaultValue(ClassKey() + "\\ProgID"), "Corvantile.LabelImage");
  EXPECT_EQ(root.defaultValue(ClassKey() + "\\Version"), "1.8");  // the type library's
  EXPECT_EQ(root.defaultValue(ClassKey() + "\\TypeLib"),
            QString::fromStdString(GuidToString(LIBID_Corvantile)));
  auto server = root.defaultValue(ClassKey() + "\\InprocServer32");
  // An assertion and not an expectation, since the next lines dereference the value.
  ASSERT_TRUE(server);
  EXPECT_TRUE(server->startsWith('/'));
  EXPECT_EQ(RealPath(server->toLocal8Bit().constData()), RealPath(CORVANTILE_LIBRARY_PATH));
  // The value has to be absent, not just empty. COM treats an in-process server without a
  // ThreadingModel as one that runs in the process's main single-threaded apartment.
  EXPECT_FALSE(root.value(ClassKey() + "\\InprocServer32", "ThreadingModel"));
  EXPECT_EQ(root.defaultValue("Corvantile.LabelImage"), "LabelImage Object");
  EXPECT_EQ(root.defaultValue("Corvantile.LabelImage\\Clsid"), clsid);
  const QString typeLib = "TypeLib\\" + QString::fromStdString(GuidToString(LIBID_Corvantile));
  EXPECT_EQ(root.defaultValue(typeLib + "\\1.8"), "Quendrik");
  // Registration writes the library under its current version alone, although the library text
  // still carries an interface of version 1.7.
  EXPECT_FALSE(root.exists(typeLib + "\\1.7"));
}

TEST_F(ServerTest, RegistrationWritesEveryInterface) {
  ASSERT_EQ(Server().Register(), S_OK);
  // The names are the expected default values of the interface keys and also label the failures in
  // both loops below.
  const std::pair<IID, const char*> interfaces[] = {{IID_ILabelImage, "ILabelImage"},
                                                    {IID_ILabelImage2, "ILabelImage2"},
                                                    {IID_ILabelImage3, "ILabelImage3"}};
  for (const auto& [iid, name] : interfaces) {
    SCOPED_TRACE(name);
    const QString key = InterfaceKey(iid);
    ClassesRoot root;
    EXPECT_EQ(root.defaultValue(key), name);
    // COM uses this key to find the class that marshals the interface. All three interfaces are
    // expected to name the same one.
    EXPECT_EQ(root.defaultValue(key + "\\ProxyStubClsid32"),
              "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(root.defaultValue(key + "\\TypeLib"),
              QString::fromStdString(GuidToString(LIBID_Corvantile)));
    // The version here is the type library's, so it is 1.8 for every interface, even though
    // ILabelImage and ILabelImage2 carry 1.6 and 1.7 in the library text.
    EXPECT_EQ(root.value(key + "\\TypeLib", "Version"), "1.8");
  }
  ASSERT_EQ(Server().Unregister(), S_OK);
  // A new reader is made after unregistering, so the check doesn't lean on one that was used while
  // the keys were there.
  ClassesRoot root;
  for (const auto& [iid, name] : interfaces)
    EXPECT_FALSE(root.exists(InterfaceKey(iid))) << name;
}

TEST_F(ServerTest, UnregistrationRemovesTheClassAndProgIdKeys) {
  ASSERT_EQ(Server().Register(), S_OK);
  // Makes sure the key was there beforehand; otherwise its absence at the end would prove nothing.
  ASSERT_TRUE(ClassesRoot().exists(ClassKey()));
  ASSERT_EQ(Server().Unregister(), S_OK);
  ClassesRoot root;
  EXPECT_FALSE(root.exists(ClassKey()));
  EXPECT_FALSE(root.exists("Corvantile.LabelImage"));
  std::string error;
  // Resolving is the step a client takes, so it must fail too, with a message that tells a missing
  // registration from other failures.
  EXPECT_FALSE(host::ResolveProgId("Corvantile.LabelImage", error));
  EXPECT_NE(error.find("not registered"), std::string::npos);
}

// A key is found in any spelling, as its values are: one that holds a value or a subkey in one
// case exists in every case, with backslashes doubled or at either end too, and a key that is
// not there exists in none.
TEST_F(ServerTest, KeysExistInAnySpelling) {
  ASSERT_EQ(Server().Register(), S_OK);
  ClassesRoot root;
  // The last spelling has a backslash at each end and a doubled one in the middle, and still means
  // the ProgID's Clsid key. Each key listed also has a default value, which the second check in
  // the loop needs.
  for (const QString& key :
       {ClassKey(), ClassKey().toLower(), ClassKey().toUpper(), ClassKey() + "\\inprocserver32",
        QString("corvantile.labelimage"), QString("CORVANTILE.LABELIMAGE\\CLSID"),
        QString("\\corvantile.labelimage\\\\clsid\\")}) {
    EXPECT_TRUE(root.exists(key)) << key.toStdString();
    EXPECT_TRUE(root.defaultValue(key)) << key.toStdString();
  }
  // Near misses: one letter too many, a ProgID cut short, and InprocServer where only
  // InprocServer32 was written. They would be found if keys were matched by prefix and not by
  // whole names.
  for (const QString& key : {QString("corvantile.labelimages"), QString("CORVANTILE.LABEL"),
                             ClassKey() + "\\InprocServer"})
    EXPECT_FALSE(root.exists(key)) << key.toStdString();
}

// A damaged file (a NUL byte in a value) holding a key in two spellings gives the same value on
// the first lookup as on every later one: the spelling asked for.
TEST_F(ServerTest, DamagedFileGivesTheSameValueOnEveryLookup) {
  const std::string clsid = GuidToString(CLSID_LabelImage);
  {
    // The inner block closes the file, which flushes it, before the first lookup. Binary mode
    // keeps the bytes exactly as written.
    std::ofstream file(ClassesRoot::FilePath().toStdString(), std::ios::binary);
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full literal length. As a plain C string the output
    // would end at the NUL, and the second spelling, whose value is the expected one, would not be
    // written.
    file << "CLSID\\DEFAULT={E9\0[Broken]\nClsid\\Default="s << clsid << "\n";
  }
  // Two kinds of repetition are covered: a new reader in each of three rounds, and a second lookup
  // on the same reader. A result that depended on something kept from an earlier read would differ
  // in one of them.
  for (int lookup = 1; lookup <= 3; ++lookup) {
    ClassesRoot root;
    for (int again = 1; again <= 2; ++again)
      EXPECT_EQ(root.defaultValue("Clsid"), QString::fromStdString(clsid))
          << "lookup " << lookup << "." << again;
  }
}

// Invoke reports a failing member as DISP_E_EXCEPTION and carries the member's own code, source
// and message in the exception details, so the test looks at both levels.
TEST_F(ServerTest, LateBoundFailureArrivesAsAnExceptionWithTheMessage) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  // The third argument, 268435456, is 2 to the 28th power and is refused as out of range. The
  // early-bound test uses -268435457, one below the negative of that, for the other end.
  auto r = late.Call(u"DrawRectangle",
                     {Arg::I4(0), Arg::I4(0), Arg::I4(268435456), Arg::I4(5), Arg::I4(1)});
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.scode, E_UNEXPECTED);
  EXPECT_EQ(r.source, u"Corvantile.LabelImage");
  EXPECT_NE(r.description.find(u"Range check error"), std::u16string::npos);
  // The failure added nothing to the error state (no-printer entry of creation stays).
  EXPECT_EQ(late.Get(u"ErrorType").number, 2);
  // A property put that fails the call reaches the host the same way.
  auto put = late.Put(u"LogFile", Arg::Null());
  EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
  EXPECT_NE(put.description.find(u"Null"), std::u16string::npos);
}

// The interface contract: order, DISPID, member, kind.
struct Expected {
  // Not unique within a table: a property's get and put share one DISPID, as both Darkness rows
  // have 31, and differ in kind.
  DISPID id;
  const char* name;
  MemberKind kind;
};
constexpr MemberKind M = MemberKind::Method, G = MemberKind::PropertyGet,
                     P = MemberKind::PropertyPut;
// The row's position is part of the contract, not just its content: row n is function table entry
// 7 + n, so BeginLabel in row 0 is entry 7 and the LogFile put in row 54 is entry 61. Inserting or
// moving a row would describe a table that existing early-bound clients can't use. DISPIDs follow
// no order here; DrawText in row 1 has 4.
const Expected kInterface[] = {
    {1, "BeginLabel", M},
    {4, "DrawText", M},
    {5, "DrawImage", M},
    {6, "DrawRectangle", M},
    {8, "DrawBarcode", M},
    {13, "DrawLine", M},
    {14, "DrawEllipse", M},
    {3, "SaveLabelToFile", M},
    {7, "PreviewLabel", M},
    {9, "Width", G},
    {10, "Height", G},
    {2, "EZPrintLabel", M},
    {11, "EZSetupDialog", M},
    {12, "EZSetupOptions", M},
    {37, "DoForwardPaper", M},
    {38, "DoBackupPaper", M},
    {201, "DoCuttingPaper", M},
    {202, "DoFormFeed", M},
    {17, "WinPrint", M},
    {18, "WinPreview", M},
    {19, "WinBeginNewDocument", M},
    {20, "WinNewPage", M},
    {22, "WinAddCurrentLabel", M},
    {23, "WinSetCustomPageSize", M},
    {21, "WinDeleteCurrentPage", M},
    {24, "WinBeginUpdate", M},
    {25, "WinEndUpdate", M},
    {16, "WinLoadFromFile", M},
    {26, "WinSaveToFile", M},
    {27, "WinDrawText", M},
    {28, "WinPageHeight", G},
    {29, "WinPageWidth", G},
    {15, "WinSetPageSize", M},
    {31, "Darkness", G},
    {31, "Darkness", P},
    {32, "LabelGap", G},
    {32, "LabelGap", P},
    {33, "PrintSpeed", G},
    {33, "PrintSpeed", P},
    {34, "PrinterType", G},
    {34, "PrinterType", P},
    {35, "ForwardPaper", G},
    {35, "ForwardPaper", P},
    {36, "BackupPaper", G},
    {36, "BackupPaper", P},
    {30, "Port", G},
    {30, "Port", P},
    {203, "ErrorDescription", G},
    {204, "ErrorType", G},
    {205, "ErrorClear", M},
    {39, "About", M},
    {206, "EnableLog", G},
    {206, "EnableLog", P},
    {207, "LogFile", G},
    {207, "LogFile", P},
};
// ILabelImage2 adds these after them, with DISPIDs after the last of ILabelImage.
const Expected kInterface2[] = {
    {208, "DrawPDF417", M},
    {209, "Draw2DBarcode", M},
    {210, "LastBarcodeError", G},
};
// ILabelImage3 adds this after them.
const Expected kInterface3[] = {
    {211, "SaveLabelAs", M},
};

// Joins the three tables in order of inheritance and compares them with the server's table row by
// row. A live object is then asked for each name, which ties the table to what Invoke's clients
// get.
TEST_F(ServerTest, MemberTableIsTheInterface) {
  std::vector<std::pair<Expected, Interface>> all;
  for (const Expected& e : kInterface)
    all.emplace_back(e, Interface::ILabelImage);
  for (const Expected& e : kInterface2)
    all.emplace_back(e, Interface::ILabelImage2);
  for (const Expected& e : kInterface3)
    all.emplace_back(e, Interface::ILabelImage3);
  // Guards the indexing of the joined list in the loop. The tables give 55 + 3 + 1 = 59 rows.
  ASSERT_EQ(all.size(), kMembers.size());
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const auto& [expected, owner] = all[i];
    EXPECT_EQ(kMembers[i].dispid, expected.id) << i;
    EXPECT_EQ(kMembers[i].name, expected.name) << i;
    EXPECT_EQ(kMembers[i].kind, expected.kind) << i;
    EXPECT_EQ(kMembers[i].owner, owner) << i;
    // A name stands for both accessors of a property, so its get and put rows expect the same
    // answer here.
    EXPECT_EQ(late.Id(Utf8ToUtf16(expected.name)), expected.id) << expected.name;
  }
}

// An early-bound client calls entry 7 + n of the function table for member n.
template <class F, class I>
F Entry(I* object, size_t member) {
  // The first word of a COM object is the pointer to its function table. Seven entries come before
  // the interface's own: three of IUnknown and four of IDispatch, so Width, member 9, is entry 16.
  // The cast is unchecked, so the caller has to name the exact signature, with the object itself
  // as first parameter.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<F>(table[7 + member]);
}

// Calls chosen entries by number and confirms each put through the matching get. An entry out of
// place would read or write another member.
TEST_F(ServerTest, FunctionTableFollowsTheInterfaceOrder) {
  auto object = NewObject();
  ComPtr<ILabelImage> label;
  ASSERT_EQ(object->QueryInterface(IID_ILabelImage, label.putVoid()), S_OK);
  ILabelImage* p = label.get();
  using Begin = HRESULT (*)(ILabelImage*, int32_t, int32_t);
  using GetLong = HRESULT (*)(ILabelImage*, int32_t*);
  using PutLong = HRESULT (*)(ILabelImage*, int32_t);
  using GetVariant = HRESULT (*)(ILabelImage*, VARIANT*);
  using NoArgs = HRESULT (*)(ILabelImage*);
  // Starts from -1, which none of the calls below expects, so an entry that leaves the output
  // untouched is noticed. It uses EXPECT because gtest's ASSERT returns without a value and can't
  // stand in a lambda that returns one.
  auto get = [&](size_t n) {
    int32_t v = -1;
    EXPECT_EQ(Entry<GetLong>(p, n)(p, &v), S_OK) << n;
    return v;
  };
  // Width and height differ, so swapped arguments or swapped getters would show.
  ASSERT_EQ(Entry<Begin>(p, 0)(p, 40, 25), S_OK);  // BeginLabel
  EXPECT_EQ(get(9), 40);                           // Width
  EXPECT_EQ(get(10), 25);                          // Height
  ASSERT_EQ(Entry<PutLong>(p, 34)(p, 3), S_OK);    // Darkness put
  EXPECT_EQ(get(33), 3);                           // Darkness get
  ASSERT_EQ(Entry<PutLong>(p, 40)(p, 3), S_OK);    // PrinterType put
  EXPECT_EQ(get(39), 3);
  ASSERT_EQ(Entry<PutLong>(p, 46)(p, 7), S_OK);  // Port put
  EXPECT_EQ(get(45), 7);
  ASSERT_EQ(Entry<PutLong>(p, 52)(p, 1), S_OK);  // EnableLog put
  EXPECT_EQ(get(51), 1);
  // Cleared before reading, because an object made without printers starts with an error type of
  // 2; 0 then shows that entry 49 really was ErrorClear.
  ASSERT_EQ(Entry<NoArgs>(p, 49)(p), S_OK);  // ErrorClear
  EXPECT_EQ(get(48), 0);                     // ErrorType
  VARIANT description;
  // A VARIANT has to be initialised before it is handed out for filling, and cleared afterwards,
  // which frees the string it then owns.
  ole().VariantInit(&description);
  ASSERT_EQ(Entry<GetVariant>(p, 47)(p, &description), S_OK);  // ErrorDescription
  EXPECT_EQ(description.vt, VT_BSTR);
  ole().VariantClear(&description);
}

// A host asking the class factory for any of the object's interfaces gets one object, whose
// every interface answers for the others with the same pointer.
TEST_F(ServerTest, EveryInterfaceIsAnsweredByOneObject) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Server().ClassObject(CLSID_LabelImage, factory), S_OK);
  const std::pair<const IID*, const char*> iids[] = {{&IID_IUnknown, "IUnknown"},
                                                     {&IID_IDispatch, "IDispatch"},
                                                     {&IID_ILabelImage, "ILabelImage"},
                                                     {&IID_ILabelImage2, "ILabelImage2"},
                                                     {&IID_ILabelImage3, "ILabelImage3"}};
  // Creates an object through each interface in turn and asks it for all five, so every pairing is
  // covered, including an interface asked for itself.
  for (const auto& [created, createdName] : iids) {
    SCOPED_TRACE(createdName);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, *created, object.putVoid()), S_OK);
    for (const auto& [asked, askedName] : iids) {
      void* answer = nullptr;
      ASSERT_EQ(object->QueryInterface(*asked, &answer), S_OK) << askedName;
      // One pointer can serve for all of them because the interfaces form a single chain, each
      // extending the one before, so the longest function table begins with the shorter ones.
      EXPECT_EQ(answer, static_cast<void*>(object.get())) << askedName;
      // QueryInterface hands out a counted reference. Without this release the object would
      // outlive the loop and the unload check at the end would fail.
      static_cast<IUnknown*>(answer)->Release();
    }
    // This interface is outside the chain, so its pointer may differ from the object's. Only its
    // IUnknown is compared below, which is how COM defines that two pointers are the same object.
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, support.putVoid()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILabelImage), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILabelImage2), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILabelImage3), S_OK);
    // Rich error information is promised for the object's own interfaces only, and S_FALSE is the
    // standard answer for another one.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(support->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    EXPECT_EQ(identity.get(), object.get());
  }
  // The object is released with its last reference.
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);
}

// ILabelImage2's function table is ILabelImage's followed by the new members, so a host
// compiled against the public header reaches them at entries 7 + 55 onwards.
TEST_F(ServerTest, NewMembersThroughTheFunctionTableOfILabelImage2) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Server().ClassObject(CLSID_LabelImage, factory), S_OK);
  ComPtr<ILabelImage2> label;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ILabelImage2, label.putVoid()), S_OK);
  ILabelImage2* p = label.get();
  // Taken from the server's table and then checked against the list above, so the entry numbers
  // below are worked out from 55: DrawPDF417 is member 55, Draw2DBarcode 56 and LastBarcodeError
  // 57.
  const size_t first = MembersOf(Interface::ILabelImage).size();
  ASSERT_EQ(first, std::size(kInterface));
  using DrawPdf417 = HRESULT (*)(ILabelImage2*, int32_t, int32_t, int32_t, int32_t, int32_t, BSTR,
                                 int32_t, int32_t, int32_t, int32_t, int32_t);
  using Draw2D =
      HRESULT (*)(ILabelImage2*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, BSTR, BSTR);
  using GetText = HRESULT (*)(ILabelImage2*, BSTR*);
  using GetLong = HRESULT (*)(ILabelImage2*, int32_t*);
  using GetVariant = HRESULT (*)(ILabelImage2*, VARIANT*);
  // Copies the text and then frees the BSTR, since a string returned through an out parameter
  // belongs to the caller.
  auto text = [&](BSTR b) {
    std::u16string t = ole().Text(b);
    ole().SysFreeString(b);
    return t;
  };
  auto lastBarcodeError = [&] {
    BSTR reason = nullptr;
    // The null start makes an entry that writes nothing come out as no string and not as a stray
    // pointer.
    EXPECT_EQ(Entry<GetText>(p, first + 2)(p, &reason), S_OK);
    return text(reason);
  };
  // Reads entry 47, an ILabelImage member, through the ILabelImage2 pointer, which works only
  // while the newer table begins with the older one.
  auto errorDescription = [&] {
    VARIANT v;
    ole().VariantInit(&v);
    EXPECT_EQ(Entry<GetVariant>(p, 47)(p, &v), S_OK);
    std::u16string t = ole().ToText(v);
    ole().VariantClear(&v);
    return t;
  };
  const std::u16string hello = u"HELLO", none;
  BSTR value = ole().SysAllocStringLen(hello.data(), static_cast<uint32_t>(hello.size()));
  // An allocated string of length zero, not a null BSTR, so the call gets a real but empty options
  // argument.
  BSTR options = ole().SysAllocStringLen(none.data(), 0);

  EXPECT_EQ(lastBarcodeError(), u"");
  // A box of one millimetre holds no symbol.
  ASSERT_EQ(Entry<Draw2D>(p, first + 1)(p, 1, 1, 2, 2, 0, 1, value, options), S_OK);
  // The refused draw still returned S_OK. A barcode that can't be drawn is reported by this text
  // and by the error state, so a client that looks at the HRESULT alone doesn't see it.
  const std::u16string reason = lastBarcodeError();
  EXPECT_FALSE(reason.empty());
  int32_t type = -1;
  ASSERT_EQ(Entry<GetLong>(p, 48)(p, &type), S_OK);  // ErrorType, ILabelImage's entry
  EXPECT_EQ(type, 1);
  EXPECT_EQ(errorDescription(), u"ошибка печати штрих-кода : " + reason);

  ASSERT_EQ(Entry<DrawPdf417>(p, first)(p, 1, 1, 81, 31, 0, value, 0, 0, 0, 0, 0), S_OK);
  // A symbol that is drawn, here in a box of 80 by 30, empties the reason, while the general error
  // state keeps its last entry. The two therefore can't stand in for each other.
  EXPECT_EQ(lastBarcodeError(), u"");
  EXPECT_EQ(errorDescription(), u"ошибка печати штрих-кода : " + reason);  // left alone

  // The same members through the declarations of the public header.
  EXPECT_EQ(p->Draw2DBarcode(1, 1, 2, 2, 0, 1, value, options), S_OK);
  BSTR again = nullptr;
  ASSERT_EQ(p->get_LastBarcodeError(&again), S_OK);
  EXPECT_EQ(text(again), reason);
  EXPECT_EQ(p->get_LastBarcodeError(nullptr), E_POINTER);
  // Strings passed in stay the caller's, which is why the same two could be used for several calls
  // and are freed once, here.
  ole().SysFreeString(value);
  ole().SysFreeString(options);
}

// ILabelImage3 continues ILabelImage2's table: SaveLabelAs is entry 7 + 58 for a host compiled
// against the public header, and writes the form named under exactly the name given.
TEST_F(ServerTest, SaveLabelAsThroughTheFunctionTableOfILabelImage3) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Server().ClassObject(CLSID_LabelImage, factory), S_OK);
  ComPtr<ILabelImage3> label;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ILabelImage3, label.putVoid()), S_OK);
  ILabelImage3* p = label.get();
  // The earlier interfaces' members come first: 55 + 3 = 58, so SaveLabelAs sits at entry 65.
  const size_t entry =
      MembersOf(Interface::ILabelImage).size() + MembersOf(Interface::ILabelImage2).size();
  ASSERT_EQ(entry, 58u);
  using SaveAs = HRESULT (*)(ILabelImage3*, BSTR, BSTR);
  using GetLong = HRESULT (*)(ILabelImage3*, int32_t*);
  // Each string made here is the caller's to free. The length is passed explicitly, so the text
  // isn't measured by a terminator.
  auto bstr = [&](const std::u16string& s) {
    return ole().SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size()));
  };
  testing::TempDir dir;
  const std::string name = dir.file("label.dat");  // any name: the form is the one asked for
  struct Case {
    std::u16string format;
    std::string head;  // the file's first bytes, empty when nothing is written
  };
  // Format names come in mixed case to show that case doesn't matter. TIFF stands for a form that
  // isn't supported, marked by its empty head.
  const Case cases[] = {
      {u"PNG", "\x89PNG\r\n\x1a\n"}, {u"pdf", "%PDF-"}, {u"Svg", "<?xml"}, {u"BMP", "BM"},
      {u"WMF", "\xD7\xCD\xC6\x9A"},  {u"TIFF", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.format));
    // All cases share one file name. Without the removal the TIFF case would find the WMF file of
    // the case before, and a save that wrote nothing could pass on old bytes.
    std::filesystem::remove(name);
    BSTR file = bstr(Utf8ToUtf16(name)), format = bstr(c.format);
    ASSERT_EQ(Entry<SaveAs>(p, entry)(p, file, format), S_OK);
    ole().SysFreeString(file);
    ole().SysFreeString(format);
    int32_t type = -1;
    ASSERT_EQ(Entry<GetLong>(p, 48)(p, &type), S_OK);  // ErrorType
    // The call returns S_OK for the refused form too, so the error type is what tells them apart:
    // 1 for TIFF, 0 after each file that was written.
    EXPECT_EQ(type, c.head.empty() ? 1 : 0);
    if (c.head.empty()) {
      EXPECT_FALSE(std::filesystem::exists(name));
      continue;
    }
    EXPECT_EQ(testing::ReadFile(name).substr(0, c.head.size()), c.head);
  }
}

// IDispatch on the object serves the members of both interfaces, by name and by DISPID.
TEST_F(ServerTest, NewMembersAnswerByNameThroughIDispatch) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  EXPECT_EQ(late.Id(u"drawpdf417"), 208);
  EXPECT_EQ(late.Id(u"DRAW2DBARCODE"), 209);
  EXPECT_EQ(late.Id(u"LastBarcodeError"), 210);
  // Held in named strings because GetIDsOfNames takes pointers to writable text, which literals
  // don't give.
  std::u16string member = u"Draw2DBarcode", p1 = u"options", p2 = u"Symbology";
  OLECHAR* names[] = {member.data(), p1.data(), p2.data()};
  DISPID ids[3] = {};
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
  // The first answer is the member's DISPID; the rest are zero-based parameter positions. Counting
  // Left as 0, Symbology is 5 and Options 7, whatever order the names were asked in.
  EXPECT_EQ(ids[0], 209);
  EXPECT_EQ(ids[1], 7);
  EXPECT_EQ(ids[2], 5);

  auto empty = late.Get(u"LastBarcodeError");
  EXPECT_EQ(empty.hr, S_OK);
  EXPECT_EQ(empty.vt, VT_BSTR);
  EXPECT_EQ(empty.text, u"");
  EXPECT_EQ(late.Get(u"ErrorType").number, 2);  // created without printers

  // Refused: a box of one millimetre.
  auto r = late.Call(u"DrawPDF417", {Arg::I4(1), Arg::I4(1), Arg::I4(2), Arg::I4(2), Arg::I4(0),
                                     Arg::Str(u"PDF417"), Arg::I4(0), Arg::I4(0), Arg::I4(0),
                                     Arg::I4(0), Arg::I4(0)});
  EXPECT_EQ(r.hr, S_OK);
  // Read by DISPID this time, so that both routes to the property are covered.
  auto reason = late.Invoke(210, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(reason.hr, S_OK);
  EXPECT_EQ(reason.vt, VT_BSTR);
  EXPECT_FALSE(reason.text.empty());
  EXPECT_EQ(late.Get(u"ErrorType").number, 1);
  EXPECT_EQ(late.Get(u"ErrorDescription").text, u"ошибка печати штрих-кода : " + reason.text);

  // Drawn, with arguments coerced as for every member; the error state stays.
  r = late.Call(u"Draw2DBarcode", {Arg::R8(1.0), Arg::I2(1), Arg::I4(31), Arg::I4(31), Arg::I4(0),
                                   Arg::Str(u"1"), Arg::Str(u"HELLO"), Arg::Str(u"")});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(late.Get(u"LastBarcodeError").text, u"");
  EXPECT_EQ(late.Get(u"ErrorType").number, 1);

  // The property has a get but no put, so the name is known while the kind of call isn't served:
  // the code is for a missing member, not for an unknown name.
  EXPECT_EQ(late.Put(u"LastBarcodeError", Arg::Str(u"x")).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(late.Call(u"Draw2DBarcode", {Arg::I4(1)}).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(late.Call(u"LastBarcodeError", {}, DISPATCH_METHOD).vt, VT_BSTR);
}

// Matching ignores case for parameter names as well as for members, since both go through the same
// GetIDsOfNames call.
TEST_F(ServerTest, NamesAreMatchedWithoutRegardToCase) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  for (const char16_t* name : {u"beginlabel", u"BEGINLABEL", u"bEgInLaBeL"})
    EXPECT_EQ(late.Id(name), 1);
  EXPECT_EQ(late.Id(u"NoSuchMember"), DISPID_UNKNOWN);

  std::u16string member = u"drawline", p1 = u"linesize", p2 = u"LEFT", bad = u"Colour";
  OLECHAR* names[] = {member.data(), p1.data(), p2.data()};
  DISPID ids[3] = {};
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 13);
  EXPECT_EQ(ids[1], 4);
  EXPECT_EQ(ids[2], 0);
  OLECHAR* withBad[] = {member.data(), bad.data()};
  // One unknown name fails the whole call, yet every slot is filled: the member still gets 13, and
  // the unknown one gets DISPID_UNKNOWN in place of the 4 left by the previous call.
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, withBad, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 13);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

// Passes values of other types where the members declare long or VARIANT, and reads the properties
// back to see what each became.
TEST_F(ServerTest, ArgumentsAreCoercedAsAutomationDoes) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  ASSERT_EQ(late.Call(u"BeginLabel", {Arg::I2(50), Arg::R8(30.5)}).hr, S_OK);
  EXPECT_EQ(late.Get(u"Width").number, 50);
  EXPECT_EQ(late.Get(u"Height").number, 30);  // 30.5 rounds to even
  // Text is read as a number with the spaces around it ignored, so " 44 " gives 44.
  ASSERT_EQ(late.Call(u"BeginLabel", {Arg::Str(u" 44 "), Arg::Bool(true)}).hr, S_OK);
  EXPECT_EQ(late.Get(u"Width").number, 44);
  EXPECT_EQ(late.Get(u"Height").number, 20);  // True is -1, so the default height
  ASSERT_EQ(late.Put(u"LogFile", Arg::I4(42)).hr, S_OK);
  auto log = late.Get(u"LogFile");
  // LogFile accepts any VARIANT but hands back text, so the number 42 returns as the string "42".
  EXPECT_EQ(log.vt, VT_BSTR);
  EXPECT_EQ(log.text, u"42");
  ASSERT_EQ(late.Put(u"Darkness", Arg::Str(u"6")).hr, S_OK);
  EXPECT_EQ(late.Get(u"Darkness").number, 6);

  // Arguments passed by reference.
  int32_t width = 33;
  VARIANT args[2];
  ole().VariantInit(&args[0]);
  ole().VariantInit(&args[1]);
  // Invoke takes arguments in reverse order, so the last array element is the first parameter:
  // args[1] is the width, read through the pointer, and args[0] the height.
  args[1].vt = VT_BYREF | VT_I4;
  args[1].plVal = &width;
  args[0].vt = VT_I4;
  args[0].lVal = 11;
  DISPPARAMS params{args, nullptr, 2, 0};
  // Result, exception details and argument index are all null, which a caller may do when it wants
  // none of them.
  ASSERT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(late.Get(u"Width").number, 33);
  EXPECT_EQ(late.Get(u"Height").number, 11);

  // A reference to itself is a type mismatch of that argument, answered at once.
  args[1].vt = VT_BYREF | VT_VARIANT;
  // Following this reference leads back to the same VARIANT, so code that kept unwrapping
  // references would not finish.
  args[1].pvarVal = &args[1];
  // Set to a value that can't be an index into two arguments, so the check below shows the call
  // wrote it.
  uint32_t argError = 99;
  EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  // The index counts in the reversed array, so 1 is the first parameter, the width.
  EXPECT_EQ(argError, 1u);
  EXPECT_EQ(late.Get(u"Width").number, 33);
}

TEST_F(ServerTest, BadCallsGetTheirDispatchCodes) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  // The calls run while the array is being filled, in the order written and on one shared object.
  // The loop after it merely compares stored results.
  struct Case {
    const char* what;
    testing::CallResult result;
    HRESULT hr;
    // Position in the reversed argument list: of two arguments, 1 is the first and 0 the second,
    // as "second argument" shows. UINT32_MAX stands where no single argument is to blame.
    uint32_t argument;
  } cases[] = {
      {"too few", late.Call(u"BeginLabel", {Arg::I4(1)}), DISP_E_BADPARAMCOUNT, UINT32_MAX},
      {"too many", late.Call(u"BeginLabel", {Arg::I4(1), Arg::I4(2), Arg::I4(3)}),
       DISP_E_BADPARAMCOUNT, UINT32_MAX},
      {"text for a long", late.Call(u"BeginLabel", {Arg::Str(u"abc"), Arg::I4(1)}),
       DISP_E_TYPEMISMATCH, 1},
      {"second argument", late.Call(u"BeginLabel", {Arg::I4(1), Arg::Str(u"x")}),
       DISP_E_TYPEMISMATCH, 0},
      {"beyond 32 bits", late.Call(u"BeginLabel", {Arg::R8(3e9), Arg::I4(1)}), DISP_E_OVERFLOW, 1},
      {"null for a long", late.Call(u"BeginLabel", {Arg::Null(), Arg::I4(1)}), DISP_E_TYPEMISMATCH,
       1},
      {"left out", late.Call(u"BeginLabel", {Arg::I4(1), Arg::Missing()}), DISP_E_PARAMNOTOPTIONAL,
       0},
      {"put of a read-only property", late.Put(u"Width", Arg::I4(5)), DISP_E_MEMBERNOTFOUND,
       UINT32_MAX},
      {"get with an argument", late.Call(u"Darkness", {Arg::I4(1)}, DISPATCH_PROPERTYGET),
       DISP_E_BADPARAMCOUNT, UINT32_MAX},
      {"method as a property", late.Call(u"ErrorClear", {}, DISPATCH_PROPERTYGET),
       DISP_E_MEMBERNOTFOUND, UINT32_MAX},
      {"unknown DISPID", late.Invoke(9999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND, UINT32_MAX},
      {"named arguments", late.Invoke(1, DISPATCH_METHOD, {Arg::I4(1), Arg::I4(2)}, {0, 1}),
       DISP_E_NONAMEDARGS, UINT32_MAX},
      // Named arguments stand first in the list; the error names the one not found.
      {"put with another name", late.Invoke(31, DISPATCH_PROPERTYPUT, {Arg::I4(5)}, {7}),
       DISP_E_PARAMNOTFOUND, 0},
      {"put with two values",
       late.Invoke(31, DISPATCH_PROPERTYPUT, {Arg::I4(5), Arg::I4(6)},
                   {DISPID_PROPERTYPUT, DISPID_PROPERTYPUT}),
       DISP_E_PARAMNOTFOUND, 1},
      {"more names than arguments",
       late.Invoke(31, DISPATCH_PROPERTYPUT, {Arg::I4(5)}, {DISPID_PROPERTYPUT, 0}), E_INVALIDARG,
       UINT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.hr, c.hr) << c.what;
    EXPECT_EQ(c.result.argumentError, c.argument) << c.what;
  }
  // 30 is the width of a new object, so a call that was rejected but still carried out would
  // change it.
  EXPECT_EQ(late.Get(u"Width").number, 30);    // none of them reached BeginLabel
  EXPECT_EQ(late.Get(u"Darkness").number, 5);  // nor the puts

  // A count of names without their list.
  VARIANT value;
  ole().VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 5;
  // One argument and a count of one name, but no list of names. Reading the list without a check
  // would go through a null pointer.
  DISPPARAMS params{&value, nullptr, 1, 1};
  EXPECT_EQ(
      object->Invoke(31, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
      E_INVALIDARG);
}

// Automation clients that can't tell a property from a method ask for a method, or for both kinds
// at once, so a get has to answer either way.
TEST_F(ServerTest, PropertyGetsAnswerMethodCalls) {
  auto object = NewObject();
  LateBound late(ole(), *object.get());
  auto r = late.Call(u"Height", {}, DISPATCH_METHOD);
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.number, 20);
  auto description = late.Call(u"ErrorDescription", {}, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(description.vt, VT_BSTR);
  // Ten characters are the length of the expected opening, counting both spaces. The rest of the
  // message is left open.
  EXPECT_EQ(description.text.substr(0, 10), u"в системе ");
}

// Every member answers a plain late-bound call with success.
TEST_F(ServerTest, EveryMemberAnswersThroughDispatch) {
  // Each member gets an object of its own, so what one call changes can't help or hinder the next.
  for (const Member& m : kMembers) {
    auto object = NewObject();
    LateBound late(ole(), *object.get());
    std::vector<Arg> args;
    // Chooses the plainest value for each type: 1 for a long, an empty string for text and an
    // empty VARIANT for the rest.
    auto argument = [](ParamType t) {
      return t == ParamType::Long     ? Arg::I4(1)
             : t == ParamType::String ? Arg::Str(u"")
                                      : Arg::Empty();
    };
    testing::CallResult r;
    // A put's type is kept in the member's value and not among its parameters, so it takes a
    // separate branch.
    if (m.kind == MemberKind::PropertyPut) {
      r = late.Put(Utf8ToUtf16(m.name), argument(m.value));
    } else {
      for (const Param& p : m.params)
        args.push_back(argument(p.type));
      r = late.Call(Utf8ToUtf16(m.name), args,
                    m.kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET);
    }
    EXPECT_EQ(r.hr, S_OK) << m.name << ": " << Utf16ToUtf8(r.description);
  }
}

// An early-bound caller gets the failure code directly, not DISP_E_EXCEPTION, and fetches the
// message from the thread's error object. Checking InterfaceSupportsErrorInfo first is the
// standard way to know that object belongs to this call.
TEST_F(ServerTest, EarlyBoundFailureLeavesErrorInformation) {
  auto object = NewObject();
  ComPtr<ILabelImage> label;
  ASSERT_EQ(object->QueryInterface(IID_ILabelImage, label.putVoid()), S_OK);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, support.putVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILabelImage), S_OK);

  EXPECT_EQ(label->DrawLine(0, 0, -268435457, 0, 1), E_UNEXPECTED);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(ole().GetErrorInfo(0, info.put()), S_OK);
  // Both strings are allocated for the caller, so they are read first and freed at the end.
  BSTR description = nullptr, source = nullptr;
  ASSERT_EQ(info->GetDescription(&description), S_OK);
  ASSERT_EQ(info->GetSource(&source), S_OK);
  EXPECT_NE(ole().Text(description).find(u"Range check error"), std::u16string::npos);
  EXPECT_EQ(ole().Text(source), u"Corvantile.LabelImage");
  ole().SysFreeString(description);
  ole().SysFreeString(source);
  ComPtr<IErrorInfo> again;
  EXPECT_EQ(ole().GetErrorInfo(0, again.put()), S_FALSE);  // taking it cleared it
}

TEST_F(ServerTest, LibraryUnloadsOnlyWithoutObjectsOrLocks) {
  // Has to hold before anything is created; otherwise a leftover object would explain the S_FALSE
  // below.
  ASSERT_EQ(Server().CanUnloadNow(), S_OK);
  {
    auto object = NewObject();
    EXPECT_EQ(Server().CanUnloadNow(), S_FALSE);
    // A new object arrives with one reference, so adding one gives 2 and releasing it gives 1,
    // leaving the smart pointer's own.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
  }
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);
  // The factory is held to the end of the test, and the last check still expects S_OK, so a held
  // factory doesn't keep the library loaded; a lock taken through it does.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Server().ClassObject(CLSID_LabelImage, factory), S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  EXPECT_EQ(Server().CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, FactoryServesOnlyItsClassWithoutAggregation) {
  ComPtr<IClassFactory> factory;
  // An interface's identifier passed as a class: well formed, but not a class this library serves.
  EXPECT_EQ(Server().ClassObject(IID_IDispatch, factory), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(Server().ClassObject(CLSID_LabelImage, factory), S_OK);
  // A real object as the outer one, so the refusal comes from aggregation itself and not from a
  // bad pointer.
  auto outer = NewObject();
  // A non-null start shows that a refused creation sets the output to null, so the caller isn't
  // left with a pointer it might release.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, unknown.putVoid()), S_OK);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, dispatch.putVoid()), S_OK);
  ComPtr<IErrorInfo> wrong;
  // The object answers ISupportErrorInfo, but the error details live in a separate object, so
  // IErrorInfo itself is refused.
  EXPECT_EQ(unknown->QueryInterface(IID_IErrorInfo, wrong.putVoid()), E_NOINTERFACE);
}

TEST_F(ServerTest, VersionAndTypeLibraryText) {
  const auto& v = Server().Version();
  EXPECT_STREQ(v.productName, "Quendrik");
  EXPECT_STREQ(v.fileDescription, "Quendrik");
  const uint16_t version[4] = {1, 6, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v.fileVersion[i], version[i]);
    EXPECT_EQ(v.productVersion[i], version[i]);
  }
  std::string idl = Server().TypeLibraryText();
  // Fragments that must appear somewhere in the text. DISPIDs are written there as eight
  // hexadecimal digits, so LogFile's 207 reads 0x000000CF.
  for (const char* expected :
       {"library Corvantile", "helpstring(\"Quendrik\")", "version(1.8)", "version(1.7)",
        "version(1.6)", "helpstring(\"Dispatch interface for LabelImage Object\")", "dual",
        "oleautomation", "interface ILabelImage: IDispatch", "helpstring(\"LabelImage Object\")",
        "appobject", "predeclid", "[default] interface ILabelImage3;",
        "uuid(E92B59C3-1C08-4D3C-95D1-E390E99ECDDA)",
        "[id(0x00000001)]\n    HRESULT _stdcall BeginLabel([in] long Width, [in] long Height);",
        "[propget, id(0x00000009)]\n    HRESULT _stdcall Width([out, retval] long* Value);",
        "[propput, id(0x000000CF)]\n    HRESULT _stdcall LogFile([in] VARIANT);",
        "HRESULT _stdcall EZPrintLabel([in] long CopyCount, [in] VARIANT DestinationType, "
        "[in] VARIANT Destination);"})
    EXPECT_NE(idl.find(expected), std::string::npos) << expected;
  // A property put's single parameter has no name.
  for (const Member& m : kMembers) {
    if (m.kind != MemberKind::PropertyPut) continue;
    std::string declaration = "HRESULT _stdcall " + std::string(m.name) + "([in] " +
                              (m.value == ParamType::Variant ? "VARIANT" : "long") + ");";
    EXPECT_NE(idl.find(declaration), std::string::npos) << declaration;
  }
  // Every member, in interface order.
  size_t at = 0;
  for (const Member& m : kMembers) {
    // The opening bracket and the return type pin the whole name: a search for Width alone would
    // also match WinPageWidth.
    size_t found = idl.find("HRESULT _stdcall " + std::string(m.name) + "(", at);
    ASSERT_NE(found, std::string::npos) << m.name;
    // Moving past each match makes the search go forward only, so members out of order fail, and a
    // property's get and put have to be found as two declarations.
    at = found + 1;
  }
}

// The text between a line and the next line that closes a block ("  };").
std::string BlockFrom(const std::string& idl, const std::string& first) {
  const size_t at = idl.find(first);
  // A missing start or end gives an empty string, which the callers' checks then reject.
  if (at == std::string::npos) return {};
  const size_t end = idl.find("\n  };\n", at);
  // The closing text is six characters long, counting both line breaks, and is included, so a
  // block ends with its own closing line and can be compared whole.
  return end == std::string::npos ? std::string() : idl.substr(at, end + 6 - at);
}

TEST_F(ServerTest, TypeLibraryListsEveryInterface) {
  const std::string idl = Server().TypeLibraryText();
  // A reverse search limited to position 0 can match only at the very start, so a result of 0
  // means the text begins with this.
  EXPECT_EQ(idl.rfind("[\n  uuid(61B6FF87-EB69-4690-B17F-0B5D8772BD2D),\n  version(1.8),\n"
                      "  helpstring(\"Quendrik\")\n]\nlibrary Corvantile\n{\n"
                      "  importlib(\"stdole2.tlb\");\n\n  interface ILabelImage;\n"
                      "  interface ILabelImage2;\n  interface ILabelImage3;\n"
                      "  coclass LabelImage;\n\n  [\n",
                      0),
            0u)
      << idl.substr(0, 300);

  // ILabelImage as it was: its attributes and its own members only, in order.
  const std::string first = BlockFrom(idl, "  [\n    uuid(2EAE2E1F-5D6E-4E56-A2E1-65416083FCFC),");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.rfind("  [\n    uuid(2EAE2E1F-5D6E-4E56-A2E1-65416083FCFC),\n    version(1.6),\n"
                        "    helpstring(\"Dispatch interface for LabelImage Object\"),\n"
                        "    dual,\n    oleautomation\n  ]\n  interface ILabelImage: IDispatch\n"
                        "  {\n",
                        0),
            0u);
  // Two checks are needed: the forward search proves that each member is there in order, and the
  // count of declarations proves that nothing else is, such as a newer interface's member.
  size_t declarations = 0, at = 0;
  for (const Expected& m : kInterface) {
    const size_t found = first.find("HRESULT _stdcall " + std::string(m.name) + "(", at);
    ASSERT_NE(found, std::string::npos) << m.name;
    at = found + 1;
  }
  for (at = first.find("HRESULT"); at != std::string::npos; at = first.find("HRESULT", at + 1))
    ++declarations;
  EXPECT_EQ(declarations, std::size(kInterface));

  // ILabelImage2 follows it with the new members alone.
  const std::string second = BlockFrom(idl, "  [\n    uuid(8DB10232-5C66-44C8-811C-373294C35A93),");
  // Compared as a whole, so attributes, parameter names and order are fixed as well. The DISPIDs
  // 208 to 210 appear as D0, D1 and D2.
  EXPECT_EQ(second,
            "  [\n"
            "    uuid(8DB10232-5C66-44C8-811C-373294C35A93),\n"
            "    version(1.7),\n"
            "    helpstring(\"Dispatch interface for LabelImage Object with two-dimensional "
            "barcodes\"),\n"
            "    dual,\n"
            "    oleautomation\n"
            "  ]\n"
            "  interface ILabelImage2: ILabelImage\n"
            "  {\n"
            "    [id(0x000000D0)]\n"
            "    HRESULT _stdcall DrawPDF417([in] long Left, [in] long Top, [in] long Right, "
            "[in] long Bottom, [in] long Rotation, [in] BSTR Value, [in] long Mode, [in] long "
            "Cols, [in] long Rows, [in] long SecurityLevel, [in] long Truncated);\n"
            "    [id(0x000000D1)]\n"
            "    HRESULT _stdcall Draw2DBarcode([in] long Left, [in] long Top, [in] long Right, "
            "[in] long Bottom, [in] long Rotation, [in] long Symbology, [in] BSTR Value, [in] "
            "BSTR Options);\n"
            "    [propget, id(0x000000D2)]\n"
            "    HRESULT _stdcall LastBarcodeError([out, retval] BSTR* Value);\n"
            "  };\n");
  // Each interface has to be defined before the one that extends it.
  EXPECT_LT(idl.find(first), idl.find(second));

  // ILabelImage3, of the library's version, follows with its own member.
  const std::string third = BlockFrom(idl, "  [\n    uuid(0EACB4B5-85ED-406A-87B9-BA9115BBC230),");
  // The single member here has DISPID 211, written as D3, which follows on from ILabelImage2's
  // last.
  EXPECT_EQ(third,
            "  [\n"
            "    uuid(0EACB4B5-85ED-406A-87B9-BA9115BBC230),\n"
            "    version(1.8),\n"
            "    helpstring(\"Dispatch interface for LabelImage Object with PNG, SVG and PDF "
            "files\"),\n"
            "    dual,\n"
            "    oleautomation\n"
            "  ]\n"
            "  interface ILabelImage3: ILabelImage2\n"
            "  {\n"
            "    [id(0x000000D3)]\n"
            "    HRESULT _stdcall SaveLabelAs([in] BSTR FileName, [in] BSTR Format);\n"
            "  };\n");
  EXPECT_LT(idl.find(second), idl.find(third));

  // The class, of the library's version, has ILabelImage3 as its default interface.
  const std::string coclass =
      "  [\n    uuid(E92B59C3-1C08-4D3C-95D1-E390E99ECDDA),\n"
      "    version(1.8),\n    helpstring(\"LabelImage Object\"),\n"
      "    appobject,\n    predeclid\n  ]\n  coclass LabelImage\n  {\n"
      "    [default] interface ILabelImage3;\n  };\n\n};\n";
  // Sizes are unsigned, so a text shorter than the expected ending would make the subtraction
  // below wrap round to a huge position.
  ASSERT_GE(idl.size(), coclass.size());
  // The class comes last: the expected text runs through the brace that closes the library, so
  // anything written after it fails too.
  EXPECT_EQ(idl.substr(idl.size() - coclass.size()), coclass);
  EXPECT_LT(idl.find(third), idl.find(coclass));
}

}  // namespace
}  // namespace corvantile
