// Control and command ids of sitedock's windows, named as the forms name
// them (Button2, ComboBox1, GIFImage2, Exit1, OKButton).
#pragma once

namespace sitedock::ids {

// TForm1.
inline constexpr int pagecontrol1 = 100;
inline constexpr int StatusBar1 = 101;
// "Sites" page (Stations).
inline constexpr int GIFImage2 = 110;
inline constexpr int ComboBox1 = 111;
inline constexpr int ComboBox2 = 112;
inline constexpr int Button2 = 113;
inline constexpr int Button1 = 114;
// "Favorites" page (Favourites).
inline constexpr int GIFimage1 = 120;
inline constexpr int ComboBox3 = 121;
inline constexpr int Button4 = 122;
inline constexpr int Button3 = 123;
// "Find" page.
inline constexpr int GIFImage3 = 130;
inline constexpr int Edit1 = 131;
inline constexpr int Button5 = 132;
// "URL" page.
inline constexpr int GIFImage4 = 140;
inline constexpr int Label1 = 141;
inline constexpr int Edit2 = 142;
inline constexpr int Button6 = 143;
// Menu commands.
inline constexpr int Exit1 = 200;
inline constexpr int Add1 = 201;
inline constexpr int DeleteItem1 = 202;
inline constexpr int N1 = 203;  // the empty item
inline constexpr int Customize1 = 204;
inline constexpr int UpdateNow1 = 205;
inline constexpr int About1 = 206;
inline constexpr int About2 = 207;
// Timer1, the banner timer.
inline constexpr unsigned Timer1 = 1;

// TAboutBox.
inline constexpr int Panel1 = 300;
inline constexpr int ProgramIcon = 301;
inline constexpr int ProductName = 302;
inline constexpr int Version = 303;
inline constexpr int Contact = 304;
inline constexpr int WebAddress = 305;
inline constexpr int OKButton = 1;  // IDOK

}  // namespace sitedock::ids
