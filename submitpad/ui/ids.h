// Control ids of submitpad's four forms, named as the forms name them
// (ids::form1::Button21, ids::form2::Edit4). Ids are per window; each form
// numbers its controls from its own base, Button N of TForm1 being 100 + N.
// No push button has the id 1 or 2, which a window takes for OK and Cancel.
#pragma once

namespace submitpad::ids {

// TForm1, the tool window.
namespace form1 {
inline constexpr int kButtonBase = 100;
constexpr int Button(int n) { return kButtonBase + n; }
inline constexpr int Button1 = Button(1);  // slot 1's engine button
inline constexpr int Button2 = Button(2);  // slot 1's "hp"
inline constexpr int Button17 = Button(17);
inline constexpr int Button18 = Button(18);
inline constexpr int Button19 = Button(19);  // "minimize"
inline constexpr int Button20 = Button(20);  // "configure"
inline constexpr int Button21 = Button(21);  // "open"
inline constexpr int Button22 = Button(22);  // "save"
inline constexpr int Button23 = Button(23);  // "save as"
inline constexpr int Button24 = Button(24);  // "title"
inline constexpr int Button25 = Button(25);  // "url"
inline constexpr int Button26 = Button(26);  // "keywords"
inline constexpr int Button27 = Button(27);  // "description"
inline constexpr int Button28 = Button(28);  // "about"
inline constexpr int Button29 = Button(29);  // "exit"
inline constexpr int Button30 = Button(30);  // "less buttons"
inline constexpr int Button31 = Button(31);  // "fm"
inline constexpr int Button32 = Button(32);  // "e-mail"
inline constexpr int Button33 = Button(33);  // "surname"
inline constexpr int Button34 = Button(34);  // "name"
inline constexpr int Button35 = Button(35);  // "http://+url "
inline constexpr int Label1 = 201;           // "add page"
inline constexpr int Label2 = 202;           // "copy"
inline constexpr int Label3 = 203;           // "setup"
inline constexpr int Memo1 = 211;            // the engine-list buffer, never visible
inline constexpr int Memo2 = 212;            // the profile buffer, never visible
}  // namespace form1

// TForm2, the site-information dialog.
namespace form2 {
inline constexpr int Edit1 = 301;    // site title
inline constexpr int Edit2 = 302;    // site address without the scheme
inline constexpr int Edit3 = 303;    // e-mail
inline constexpr int Edit4 = 304;    // first name
inline constexpr int Edit5 = 305;    // surname
inline constexpr int Memo1 = 311;    // keywords
inline constexpr int Memo2 = 312;    // description
inline constexpr int Memo3 = 313;    // scratch field of the "http://+url " copy
inline constexpr int Button1 = 321;  // "READY"
inline constexpr int Button2 = 322;  // "clear all"
inline constexpr int Button3 = 323;  // "edit spde.ini"
inline constexpr int Label1 = 331;   // "NAME:"
inline constexpr int Label2 = 332;   // "SURNAME:"
inline constexpr int Label3 = 333;   // "E-MAIL:"
inline constexpr int Label4 = 334;   // "TITLE:"
inline constexpr int Label5 = 335;   // "URL:"
inline constexpr int Label6 = 336;   // "KEYWORDS:"
inline constexpr int Label7 = 337;   // "DESCRIPTION:"
inline constexpr int Label8 = 338;   // the profile file
inline constexpr int Label9 = 339;   // "USING FILE:"
inline constexpr int Label10 = 340;  // "(separated by a comma)"
inline constexpr int Label11 = 341;  // "http://"
}  // namespace form2

// TForm3, the about box.
namespace form3 {
inline constexpr int Image1 = 401;
inline constexpr int Label1 = 402;   // the title
inline constexpr int Label2 = 403;   // the maker's address, underlined
inline constexpr int Label3 = 404;   // the same, plain
inline constexpr int Button1 = 405;  // "OK"
inline constexpr int Memo1 = 406;    // the text
inline constexpr int Panel1 = 407;   // the silver background
}  // namespace form3

// TForm4, the engine-list editor.
namespace form4 {
inline constexpr int Memo1 = 501;
inline constexpr int Label1 = 511;   // "button name"
inline constexpr int Label2 = 512;   // "home page"
inline constexpr int Label3 = 513;   // "add url page"
inline constexpr int Label4 = 514;   // the warning
inline constexpr int Button1 = 521;  // "Save changes"
inline constexpr int Button2 = 522;  // "Close"
inline constexpr int Button3 = 523;  // "Load backup"
}  // namespace form4

}  // namespace submitpad::ids
