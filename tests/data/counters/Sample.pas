// expect: lines=22 source=11 comment=6 todo=1 blank=6 mixed=1
unit Sample;

{$mode objfpc}{$H+}

interface

{ Returns the larger of two numbers.
  Both may be negative. }
function Max2(A, B: Integer): Integer;

implementation

(* The body, kept short;
   { braces inside do not close it } *)
function Max2(A, B: Integer): Integer;
begin
  if A > B then Result := A else Result := B; // TODO: use Math.Max
  Writeln('{not a comment}');
end;

end.
