' expect: lines=15 source=9 comment=7 todo=2 blank=2 mixed=3
Imports System

Module Module1
    REM The program's entry point.
    Sub Main()
        Dim s As String = "It's ""quoted"""  ' a comment
        Dim n As Integer = 1 : REM one
        rem TODO: read n from the command line
        Console.WriteLine(s) ' TODO: format
        Dim Remark As String = "REM is a word here"
    End Sub

    ' Trailing notes
End Module
