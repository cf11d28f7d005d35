# expect: lines=22 source=11 comment=10 todo=1 blank=3 mixed=2
package Sample;
use strict;
use warnings;

=head1 NAME

Sample - counts # nothing

=cut

sub last_index {
    my @list = @_;
    return $#list;    # the last index
}

my $re = qr/\#/;  #TODO: anchor it
print "a \"#\" b\n";
1;
__END__

Anything here is data.
